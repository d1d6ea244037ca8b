#pragma once

// A scripted event that a dolphin of the group performs (the touch or the bump). This class
// holds so far only the interface the world and the entities hold it by; the steps of the
// events come with the creatures' behaviour.
class DolphinEvent {
public:
    virtual ~DolphinEvent() = default;
};
