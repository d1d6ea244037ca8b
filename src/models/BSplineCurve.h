#pragma once

#include "services/math/Vector3.h"

#include <array>

// A uniform cubic B-spline through up to kMaxPoints control points, in double precision. The
// first and the last point are repeated three times, so the curve starts at the first point
// (parameter 0) and ends at the last (parameter 1). No allocation: the points live in the curve.
class BSplineCurve {
public:
    static constexpr int kMaxPoints = 20;

    // n control points (clamped to 1 .. kMaxPoints), set to (0, 0, i / (n - 1) - 0.5).
    explicit BSplineCurve(int n);

    int PointCount() const { return n_; }
    // Sets control point k (0 .. n - 1); others are ignored.
    void SetPoint(int k, const Vector3& p);

    // The curve point at t, clamped to [0, 1].
    Vector3 Evaluate(double t) const;
    // |Evaluate(t + step) - Evaluate(t)|.
    double Chord(double t, double step) const;
    // Evaluate(t + step) - Evaluate(t), normalised when longer than 1e-6.
    Vector3 Direction(double t, double step) const;
    // Walks from t in steps of step (at most 100), summing chords, and returns the parameter at
    // which the sum reaches length (interpolated within the last step); -1 when it is not
    // reached. A length of 0 or less gives t.
    double FindParameterAtLength(double length, double t, double step) const;
    // The parameter an arc length away from t: toward 1 for a positive length, toward 0 for a
    // negative one, in steps of 0.25 / (n - 1); -1 when the curve ends first.
    double StepAlong(double length, double t) const;

private:
    struct Point {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };

    // The curve point at t, clamped to [0, 1], and the difference of the points at t + step and t.
    Point EvaluatePoint(double t) const;
    Point Difference(double t, double step) const;
    static double Distance(const Point& a, const Point& b);

    int n_ = 1;
    std::array<Point, kMaxPoints + 4> points_{};
};
