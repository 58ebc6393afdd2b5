#include "driver/PortableTrig.h"

#include <cmath>

namespace quill::driver {
namespace {

// A number as an unevaluated sum hi + lo, |lo| at most half an ulp of hi.
struct Dd {
  double hi;
  double lo;
};

Dd quickTwoSum(double a, double b) {
  const double s = a + b;
  return {s, b - (s - a)};
}

Dd twoSum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

// a * b exactly, by Dekker's split (no fused multiply-add needed).
Dd twoProduct(double a, double b) {
  constexpr double kSplitter = 134217729.0;  // 2^27 + 1
  const double p = a * b;
  const double ca = kSplitter * a, cb = kSplitter * b;
  const double aHi = ca - (ca - a), aLo = a - aHi;
  const double bHi = cb - (cb - b), bLo = b - bHi;
  return {p, ((aHi * bHi - p) + aHi * bLo + aLo * bHi) + aLo * bLo};
}

Dd add(Dd a, Dd b) {
  const Dd s = twoSum(a.hi, b.hi);
  const Dd t = twoSum(a.lo, b.lo);
  const Dd u = quickTwoSum(s.hi, s.lo + t.hi);
  return quickTwoSum(u.hi, u.lo + t.lo);
}

Dd negate(Dd a) { return {-a.hi, -a.lo}; }

Dd multiply(Dd a, Dd b) {
  const Dd p = twoProduct(a.hi, b.hi);
  return quickTwoSum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

Dd divide(Dd a, double b) {
  const double q1 = a.hi / b;
  const Dd r = add(a, negate(twoProduct(q1, b)));
  return quickTwoSum(q1, (r.hi + r.lo) / b);
}

// pi/2 as three doubles, some 160 bits in all.
constexpr double kHalfPi[] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110};

// x - k pi/2, for the k nearest x / (pi/2).
Dd reduced(double x, double k) {
  Dd r = add(Dd{x, 0.0}, negate(twoProduct(k, kHalfPi[0])));
  r = add(r, negate(twoProduct(k, kHalfPi[1])));
  return add(r, Dd{-k * kHalfPi[2], 0.0});
}

// The Taylor series of sin (first term x) or cos (first term 1) for |x| <= pi/4,
// summed until the terms are below 2^-120.
Dd series(Dd x, bool sine) {
  const Dd squared = multiply(x, x);
  Dd term = sine ? x : Dd{1.0, 0.0};
  Dd sum = term;
  for (int n = sine ? 2 : 1; std::fabs(term.hi) > 0x1p-120; n += 2) {
    term = negate(divide(multiply(term, squared), static_cast<double>(n) * (n + 1)));
    sum = add(sum, term);
  }
  return sum;
}

}  // namespace

SinCos portableSinCos(double x) {
  const double k = std::nearbyint(x / kHalfPi[0]);
  const Dd r = reduced(x, k);
  const double s = series(r, true).hi;
  const double c = series(r, false).hi;
  switch (static_cast<long long>(k) & 3) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
  }
}

}  // namespace quill::driver
