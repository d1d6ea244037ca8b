#pragma once

class ModelEntity;

// A scripted event that a dolphin of the group performs (the touch or the bump), attached to the
// performer's ModelEntity, which ends it when it fails or when its timeout has passed since its
// start. This class holds the part every event shares; the steps of the two kinds come with the
// creatures' behaviour (until then an event neither fails nor does anything when it finishes).
class DolphinEvent {
public:
    // The base's timeout, seconds.
    static constexpr double kDefaultTimeout = 120.0;

    // timeout 120 s, started at the frame clock's time now, no entity.
    DolphinEvent();
    virtual ~DolphinEvent() = default;
    DolphinEvent(const DolphinEvent&) = delete;
    DolphinEvent& operator=(const DolphinEvent&) = delete;

    // The performer (not owned); called by ModelEntity::SetEvent.
    virtual void SetEntity(ModelEntity* performer) { entity = performer; }
    virtual bool Start() { return true; }
    virtual bool HasFailed() { return false; }
    // Ends the event; called by the entity when it lets the event go.
    virtual bool Finish() { return true; }

    ModelEntity* entity = nullptr;
    double timeout = kDefaultTimeout;
    // The frame clock's time at construction, seconds.
    double startTime = 0.0;
};
