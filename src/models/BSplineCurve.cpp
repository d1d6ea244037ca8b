/*
 * Evaluates a smooth curve through a padded array of control points and measures distances along
 * it. The queries come down to EvaluatePoint, which blends four neighbouring points in double
 * precision; results are narrowed to float on the way out. Arc length is approximated by chords:
 * StepAlong chooses the step and its sign, and FindParameterAtLength adds up chords until the
 * length is reached.
 */
#include "models/BSplineCurve.h"

#include <algorithm>
#include <cmath>

namespace {
// StepAlong needs 4 * (n - 1) steps to cross the whole curve, 76 at 20 points. Raising kMaxPoints
// beyond 26 would need a larger limit here too.
constexpr int kMaxSearchSteps = 100;
// Shorter differences come back unscaled, so Direction is not always a unit vector: at t = 1 with
// a positive step it is zero.
constexpr double kDirectionEpsilon = 1e-6;
} // namespace

BSplineCurve::BSplineCurve(int n) : n_(std::clamp(n, 1, kMaxPoints)) {
    for (int k = 0; k < n_; ++k) {
        const float z = n_ > 1 ? static_cast<float>(k) / static_cast<float>(n_ - 1) - 0.5f : 0.0f;
        SetPoint(k, Vector3{0.0f, 0.0f, z});
    }
}

void BSplineCurve::SetPoint(int k, const Vector3& p) {
    if (k < 0 || k >= n_) {
        return;
    }
    const Point point{p.x, p.y, p.z};
    // Point k sits at index k + 2; the first also fills 0 and 1, the last n + 2 and n + 3.
    points_[static_cast<size_t>(k) + 2] = point;
    if (k == 0) {
        points_[0] = point;
        points_[1] = point;
    }
    // With a single point both branches run and fill indices 0 to 4, which is what EvaluatePoint
    // can read for n = 1.
    if (k == n_ - 1) {
        points_[static_cast<size_t>(n_) + 1] = point;
        points_[static_cast<size_t>(n_) + 2] = point;
        points_[static_cast<size_t>(n_) + 3] = point;
    }
}

BSplineCurve::Point BSplineCurve::EvaluatePoint(double t) const {
    // The n + 4 stored points form n + 1 segments. For n = 5 and t = 0.5, s is 3 and u is 0, so
    // control points 1, 2 and 3 weigh 1/6, 2/3 and 1/6.
    const double s = std::clamp(t, 0.0, 1.0) * (n_ + 1);
    // At t = 1 the floor would give n + 1 and read past the last stored point; the cap uses the
    // last segment with u = 1 instead.
    const int i = std::min(static_cast<int>(std::floor(s)), n_);
    const double u = s - i;
    const double u2 = u * u;
    const double u3 = u2 * u;
    const double b[4] = {(1.0 - u) * (1.0 - u) * (1.0 - u) / 6.0, u3 / 2.0 - u2 + 2.0 / 3.0,
                         (-3.0 * u3 + 3.0 * u2 + 3.0 * u + 1.0) / 6.0, u3 / 6.0};
    Point out;
    for (int k = 0; k < 4; ++k) {
        const Point& p = points_[static_cast<size_t>(i + k)];
        out.x += b[k] * p.x;
        out.y += b[k] * p.y;
        out.z += b[k] * p.z;
    }
    return out;
}

BSplineCurve::Point BSplineCurve::Difference(double t, double step) const {
    const Point a = EvaluatePoint(t);
    const Point b = EvaluatePoint(t + step);
    return Point{b.x - a.x, b.y - a.y, b.z - a.z};
}

Vector3 BSplineCurve::Evaluate(double t) const {
    const Point p = EvaluatePoint(t);
    return Vector3{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

double BSplineCurve::Distance(const Point& a, const Point& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double BSplineCurve::Chord(double t, double step) const {
    return Distance(EvaluatePoint(t), EvaluatePoint(t + step));
}

Vector3 BSplineCurve::Direction(double t, double step) const {
    Point d = Difference(t, step);
    const double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > kDirectionEpsilon) {
        d = Point{d.x / length, d.y / length, d.z / length};
    }
    return Vector3{static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z)};
}

double BSplineCurve::FindParameterAtLength(double length, double t, double step) const {
    double sum = 0.0;
    // Each step's end is the next step's start: the chords are those of Chord(t, step).
    Point from = EvaluatePoint(t);
    for (int i = 0; i < kMaxSearchSteps; ++i) {
        const Point to = EvaluatePoint(t + step);
        const double chord = Distance(from, to);
        sum += chord;
        t += step;
        // With steps of 0.1 from 0, chords of 2 and a length of 3, the sum is 4 at t = 0.2, and
        // the result is 0.2 - 0.1 * 1 / 2 = 0.15. A last step that crosses an end can give a value
        // just outside 0 to 1.
        if (sum >= length) {
            // A length already reached before this step (0 or less) is reached where it began.
            return chord > 0.0 ? t - step * (sum - length) / chord : t - step;
        }
        // Past the end it walks toward the curve stands still: the length can no longer be
        // reached.
        if (chord == 0.0 && ((step < 0.0 && t < 0.0) || (step > 0.0 && t > 1.0))) {
            return -1.0;
        }
        from = to;
    }
    return -1.0;
}

double BSplineCurve::StepAlong(double length, double t) const {
    const double step = n_ > 1 ? 0.25 / (n_ - 1) : 0.25;
    if (length < 0.0) {
        return FindParameterAtLength(-length, t, -step);
    }
    return FindParameterAtLength(length, t, step);
}
