#pragma once

#include "services/core/Handles.h"
#include "services/math/Matrix4.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class ActorBody;

// The bodies placed in a node, keyed by each body's serial number (the order of their making,
// the same on every run).
using MemberMap = std::map<uint64_t, WeakHandle<ActorBody>>;

// A named node of the scene whose box (the unit cube under its matrix) holds creatures, and
// whose member map gives each creature its neighbours. This class holds so far the name, the
// box and a member map of its own; map sharing within a name group comes with the scene's
// entities.
class SceneNode {
public:
    explicit SceneNode(std::string name);
    virtual ~SceneNode() = default;

    // Allocates the matrix on first use and copies it.
    void SetMatrix(const Matrix4& matrix);
    // The box's matrix, null until set.
    const Matrix4* GetMatrix() const { return matrix_.get(); }
    const std::string& Name() const { return name_; }

    // Inserts a living body under its serial; a dead handle is not inserted.
    void AddMember(const WeakHandle<ActorBody>& body);
    // Erases the body's entry when present.
    void RemoveMember(const ActorBody& body);
    // The stored handle of the body, empty when it is not a member.
    WeakHandle<ActorBody> GetMemberHandle(const ActorBody& body) const;
    // Empties the members.
    void Clear();
    MemberMap& Members() { return *members_; }

private:
    std::unique_ptr<Matrix4> matrix_;
    SharedHandle<MemberMap> members_ = MakeHandle<MemberMap>();
    std::string name_;
};
