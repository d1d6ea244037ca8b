/*
 * Keeps the simplex of a GJK run and finds its point nearest the origin with Johnson's
 * determinants. For each step AddPoint stages a new point, and ClosestPoint then picks the subset
 * to keep. ClosestPoints afterwards applies the same weights to the points on the two shapes.
 * Slots in use keep their points between steps, which lets older table entries be reused.
 */
#include "models/GjkSolver.h"

namespace {

double DotD(const Vector3& a, const Vector3& b) {
    return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y +
           static_cast<double>(a.z) * b.z;
}

} // namespace

GjkSolver& GjkSolver::Instance() {
    static GjkSolver solver;
    return solver;
}

// The tables may keep old values, because entries are recomputed as points come in.
void GjkSolver::Reset() {
    bits_ = 0;
    allBits_ = 0;
}

bool GjkSolver::Contains(const Vector3& w) const {
    for (int i = 0; i < 4; ++i) {
        if ((bits_ & (1 << i)) != 0 && y_[i] == w) {
            return true;
        }
    }
    return false;
}

bool GjkSolver::AddPoint(const Vector3& w, const Vector3& p, const Vector3& q) {
    if (Contains(w) || bits_ == 0xF) {
        return false;
    }
    last_ = 0;
    lastBit_ = 1;
    while ((bits_ & lastBit_) != 0) {
        ++last_;
        lastBit_ <<= 1;
    }
    y_[last_] = w;
    p_[last_] = p;
    q_[last_] = q;
    // The new point is only staged in allBits_; it joins bits_ when ClosestPoint accepts a subset.
    // With bits_ 1011 in binary the free slot is 2, and allBits_ becomes 1111.
    allBits_ = bits_ | lastBit_;
    return true;
}

// Writes only determinants of subsets that hold the newest point. Those of older subsets are still
// valid from earlier steps, and the three- and four-point formulas read them.
void GjkSolver::ComputeDeterminants() {
    for (int i = 0, bit = 1; i < 4; ++i, bit <<= 1) {
        if ((bits_ & bit) != 0) {
            dp_[i][last_] = dp_[last_][i] = DotD(y_[i], y_[last_]);
        }
    }
    dp_[last_][last_] = DotD(y_[last_], y_[last_]);

    const int l = last_;
    det_[lastBit_][l] = 1.0;
    for (int j = 0, sj = 1; j < 4; ++j, sj <<= 1) {
        if ((bits_ & sj) == 0) {
            continue;
        }
        const int s2 = sj | lastBit_;
        det_[s2][j] = dp_[l][l] - dp_[l][j];
        det_[s2][l] = dp_[j][j] - dp_[j][l];
        // Taking k below j visits each pair once and ensures the pair of k and the newest point is
        // already computed.
        for (int k = 0, sk = 1; k < j; ++k, sk <<= 1) {
            if ((bits_ & sk) == 0) {
                continue;
            }
            const int s3 = sk | s2;
            det_[s3][k] =
                det_[s2][j] * (dp_[j][j] - dp_[j][k]) + det_[s2][l] * (dp_[l][j] - dp_[l][k]);
            det_[s3][j] = det_[sk | lastBit_][k] * (dp_[k][k] - dp_[k][j]) +
                          det_[sk | lastBit_][l] * (dp_[l][k] - dp_[l][j]);
            det_[s3][l] = det_[sk | sj][k] * (dp_[k][k] - dp_[k][l]) +
                          det_[sk | sj][j] * (dp_[j][k] - dp_[j][l]);
        }
    }
    if (allBits_ == 0xF) {
        det_[15][0] = det_[14][1] * (dp_[1][1] - dp_[1][0]) +
                      det_[14][2] * (dp_[2][1] - dp_[2][0]) + det_[14][3] * (dp_[3][1] - dp_[3][0]);
        det_[15][1] = det_[13][0] * (dp_[0][0] - dp_[0][1]) +
                      det_[13][2] * (dp_[2][0] - dp_[2][1]) + det_[13][3] * (dp_[3][0] - dp_[3][1]);
        det_[15][2] = det_[11][0] * (dp_[0][0] - dp_[0][2]) +
                      det_[11][1] * (dp_[1][0] - dp_[1][2]) + det_[11][3] * (dp_[3][0] - dp_[3][2]);
        det_[15][3] = det_[7][0] * (dp_[0][0] - dp_[0][3]) + det_[7][1] * (dp_[1][0] - dp_[1][3]) +
                      det_[7][2] * (dp_[2][0] - dp_[2][3]);
    }
}

// A subset is valid when its members' determinants all exceed kMinDeterminant and adding any other
// staged point would give that point a determinant of at most zero.
bool GjkSolver::IsValid(int subset) const {
    for (int i = 0, bit = 1; i < 4; ++i, bit <<= 1) {
        if ((allBits_ & bit) == 0) {
            continue;
        }
        if ((subset & bit) != 0) {
            if (det_[subset][i] <= kMinDeterminant) {
                return false;
            }
        } else if (det_[subset | bit][i] > 0.0) {
            return false;
        }
    }
    return true;
}

Vector3 GjkSolver::Combine(int subset, const Vector3* points) const {
    double sum = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    for (int i = 0, bit = 1; i < 4; ++i, bit <<= 1) {
        if ((subset & bit) != 0) {
            sum += det_[subset][i];
            x += det_[subset][i] * points[i].x;
            y += det_[subset][i] * points[i].y;
            z += det_[subset][i] * points[i].z;
        }
    }
    return Vector3{static_cast<float>(x / sum), static_cast<float>(y / sum),
                   static_cast<float>(z / sum)};
}

bool GjkSolver::ClosestPoint(Vector3& v) {
    ComputeDeterminants();
    // Counting down from bits_ and skipping non-subsets tries each non-empty part of the old
    // simplex together with the newest point. For old (1,1,0) and new (-3,1,0) the determinants
    // are 12 and 4, so the pair is valid and v is (12·1 - 4·3)/16 = 0 in x and 1 in y.
    for (int s = bits_; s != 0; --s) {
        if ((s & bits_) == s && IsValid(s | lastBit_)) {
            bits_ = s | lastBit_;
            v = Combine(bits_, y_);
            return true;
        }
    }
    if (IsValid(lastBit_)) {
        bits_ = lastBit_;
        v = y_[last_];
        return true;
    }
    return false;
}

void GjkSolver::ClosestPoints(Vector3& p, Vector3& q) const {
    if (bits_ == 0) {
        return;
    }
    // After a failed ClosestPoint this still works, as the previous subset's determinants were not
    // overwritten. With no point in use, p and q stay unchanged.
    p = Combine(bits_, p_);
    q = Combine(bits_, q_);
}

int GjkSolver::SubsetCount() const {
    int count = 0;
    for (int i = 0; i < 4; ++i) {
        count += (bits_ >> i) & 1;
    }
    return count;
}
