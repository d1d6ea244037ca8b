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
// whose member map gives each creature its neighbours. Nodes whose name has "_" as its second
// character share one member map with every node of the same two-character prefix (the node
// group registry); any other node has a map of its own. Main thread only.
class SceneNode {
public:
    // No matrix; the member map of the name's group, or a new one.
    explicit SceneNode(std::string name);
    // Living members placed in this node lose their node and reference frame (its box).
    virtual ~SceneNode();
    SceneNode(const SceneNode&) = delete;
    SceneNode& operator=(const SceneNode&) = delete;

    // Allocates the matrix on first use and copies it.
    void SetMatrix(const Matrix4& matrix);
    // The box's matrix, null until set.
    const Matrix4* GetMatrix() const { return matrix_.get(); }
    const std::string& Name() const { return name_; }

    // Inserts a living body under its serial; a dead handle is not inserted.
    void AddMember(const WeakHandle<ActorBody>& body);
    // Erases the body's entry when present.
    void RemoveMember(const ActorBody& body);
    // Erases that body's entry when it is a living member.
    void RemoveAllMembers(const WeakHandle<ActorBody>& body);
    // The stored handle of the body, empty when it is not a member.
    WeakHandle<ActorBody> GetMemberHandle(const ActorBody& body) const;
    // Empties the members (of the whole group when the map is shared).
    void Clear();
    MemberMap& Members() { return *members_; }
    const MemberMap& Members() const { return *members_; }
    // The map itself, shared within a name group.
    const SharedHandle<MemberMap>& MemberMapHandle() const { return members_; }

private:
    std::unique_ptr<Matrix4> matrix_;
    SharedHandle<MemberMap> members_;
    std::string name_;
};
