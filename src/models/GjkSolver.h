#pragma once

#include "services/math/Vector3.h"

// The simplex of the GJK iteration and Johnson's sub-algorithm over it: at most four points of
// the Minkowski difference (first shape minus second) with the points on the two shapes that made
// each of them, and the tables of determinants and dot products that the sub-algorithm reuses
// from one step to the next. One solver serves the whole process; it is not re-entrant, so a
// convex test must never start while another runs (no shape's Support may run a test).
class GjkSolver {
public:
    // The process's one solver, made on first use.
    static GjkSolver& Instance();

    // No point in use.
    void Reset();
    // True when w equals (exactly) a point in use.
    bool Contains(const Vector3& w) const;
    // Puts w = p - q into the lowest free slot as the newest point; false (nothing added) when w
    // equals a point in use or all four slots are taken.
    bool AddPoint(const Vector3& w, const Vector3& p, const Vector3& q);
    // Johnson's sub-algorithm: the subset of the points in use, holding the newest one, whose
    // hull holds the point nearest the origin; that point goes to v. False when no subset is
    // valid (the subset in use is then the one before the newest point came).
    bool ClosestPoint(Vector3& v);
    // The current subset's barycentric combinations of the points on the first and second shape.
    void ClosestPoints(Vector3& p, Vector3& q) const;

    bool FullSimplex() const { return bits_ == 0xF; }
    bool Empty() const { return bits_ == 0; }
    // How many points the current subset holds.
    int SubsetCount() const;

private:
    void ComputeDeterminants();
    bool IsValid(int subset) const;
    // Σ Δ_i y_i / Σ Δ_i over the subset, for the given point array.
    Vector3 Combine(int subset, const Vector3* points) const;

    static constexpr double kMinDeterminant = 0.005;

    Vector3 y_[4];
    Vector3 p_[4];
    Vector3 q_[4];
    int bits_ = 0;    // The current subset (the points in use).
    int allBits_ = 0; // The current subset with the newest point.
    int last_ = 0;    // Slot of the newest point.
    int lastBit_ = 0; // Its bit.
    double det_[16][4] = {};
    double dp_[4][4] = {};
};
