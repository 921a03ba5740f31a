/*
 * Evaluates each function in double through file-local helpers, and the public float functions at
 * the end are thin wrappers that narrow the result. Angles go through Reduce, which yields a
 * quadrant and a small remainder; the two series then run on the remainder and the quadrant picks
 * series and sign. SinCos and SinCos2 repeat that quadrant table, and SinCos2 the coefficients
 * too, so a change to one must be made in all to keep their results identical. LogParts serves
 * both logarithms, and Pow chains LogD into ExpD. Nothing keeps state between calls.
 */
#include "platform/base/PortableMath.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace hue::portable {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kHalfPiD = 1.57079632679489661923;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// pi/2 in two parts: the first has few enough bits that k * part is exact.
constexpr double kPio2Hi = 1.57079632673412561417e+00;
constexpr double kPio2Lo = 6.07710050650619224932e-11;
constexpr double kLn2 = 6.93147180559945309417e-01;
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;
constexpr double kSqrtHalf = 7.07106781186547524401e-01;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// sin and cos of r in [-pi/4, pi/4], by their series (the next term is below 1e-16).
double SinSeries(double r) {
  const double r2 = r * r;
  // Horner's scheme from the r^15 term down to r^3. Regrouping the steps would round differently
  // and change the last bits.
  double p = -1.0 / 1307674368000.0;
  p = p * r2 + 1.0 / 6227020800.0;
  p = p * r2 - 1.0 / 39916800.0;
  p = p * r2 + 1.0 / 362880.0;
  p = p * r2 - 1.0 / 5040.0;
  p = p * r2 + 1.0 / 120.0;
  p = p * r2 - 1.0 / 6.0;
  return r + r * r2 * p;
}

double CosSeries(double r) {
  const double r2 = r * r;
  double p = 1.0 / 20922789888000.0;
  p = p * r2 - 1.0 / 87178291200.0;
  p = p * r2 + 1.0 / 479001600.0;
  p = p * r2 - 1.0 / 3628800.0;
  p = p * r2 + 1.0 / 40320.0;
  p = p * r2 - 1.0 / 720.0;
  p = p * r2 + 1.0 / 24.0;
  p = p * r2 - 0.5;
  return 1.0 + r2 * p;
}

// x = k * pi/2 + r; returns the quadrant k mod 4.
int Reduce(double x, double& r) {
  const double t = x * kTwoOverPi + 0.5;
  if (t >= 0 && t < 1) {
    // Within an eighth of a turn of 0 (k = 0, what most turns of a frame ask): the
    // steps below leave x as it is, in quadrant 0.
    r = x;
    return 0;
  }
  const double k = std::floor(t);
  // The high part goes first: its product is exact and close to x, so the subtraction cancels
  // cleanly before the low part corrects it. For x = 3, t is about 2.41, k = 2 and r is about
  // -0.1416; quadrant 2 then gives -sin(r), about 0.1411.
  r = (x - k * kPio2Hi) - k * kPio2Lo;
  // Flooring keeps q in 0..3 for negative k as well: k = -1 gives -1 + 4 = 3. Taking the remainder
  // before the cast also keeps a huge k from overflowing int.
  const double q = k - 4.0 * std::floor(k * 0.25);
  return static_cast<int>(q);
}

double SinD(double x) {
  // Reduce needs a finite x, since its cast to int is undefined for NaN.
  if (!std::isfinite(x)) return kNaN;
  double r;
  switch (Reduce(x, r)) {
    case 0:
      return SinSeries(r);
    case 1:
      return CosSeries(r);
    case 2:
      return -SinSeries(r);
    default:
      return -CosSeries(r);
  }
}

double CosD(double x) {
  if (!std::isfinite(x)) return kNaN;
  double r;
  switch (Reduce(x, r)) {
    case 0:
      return CosSeries(r);
    case 1:
      return -SinSeries(r);
    case 2:
      return -CosSeries(r);
    default:
      return SinSeries(r);
  }
}

double AtanD(double x) {
  if (std::isnan(x)) return x;
  const bool negative = x < 0;
  double a = negative ? -x : x;
  // For a > 1, atan(a) = pi/2 - atan(1/a). An infinite input becomes 0 here and ends as exactly
  // kHalfPiD.
  const bool inverted = a > 1;
  if (inverted) a = 1.0 / a;
  // Two halvings of the angle bring it below pi/16, where the series converges fast.
  a = a / (1.0 + std::sqrt(1.0 + a * a));
  a = a / (1.0 + std::sqrt(1.0 + a * a));
  const double a2 = a * a;
  double p = 0;
  for (int n = 11; n >= 1; --n) p = p * a2 + ((n & 1) ? -1.0 : 1.0) / (2.0 * n + 1.0);
  // The factor 4 undoes the two halvings. For x = 1, a goes 1, 0.4142, 0.1989; its arctangent
  // 0.19635 times 4 is pi/4.
  double r = 4.0 * (a + a * a2 * p);
  if (inverted) r = kHalfPiD - r;
  return negative ? -r : r;
}

double Atan2D(double y, double x) {
  if (std::isnan(x) || std::isnan(y)) return kNaN;
  // Handled before the division by x. With both arguments zero, the sign of x chooses between pi
  // and 0, and the result takes the sign of y.
  if (x == 0) {
    if (y > 0) return kHalfPiD;
    if (y < 0) return -kHalfPiD;
    return std::signbit(x) ? std::copysign(kPiD, y) : y;
  }
  // Infinity over infinity would be NaN, so the diagonals are given directly.
  if (std::isinf(x) && std::isinf(y)) {
    const double q = x > 0 ? kPiD / 4 : 3 * kPiD / 4;
    return y > 0 ? q : -q;
  }
  const double a = AtanD(y / x);
  if (x > 0) return a;
  // The quotient loses which half-plane the point was in, so a negative x shifts by pi. For (y, x)
  // = (1, -1), -pi/4 + pi = 3pi/4. signbit, unlike y < 0, sends y = -0 to -pi.
  return std::signbit(y) ? a - kPiD : a + kPiD;
}

double ExpD(double x) {
  if (std::isnan(x)) return x;
  // Beyond these two limits a double overflows or rounds to zero; they also keep k small enough
  // for the int cast below.
  if (x > 709.8) return std::numeric_limits<double>::infinity();
  if (x < -745.2) return 0.0;
  // The nearest k leaves r within about 0.347 of zero. For x = 1, k = 1 and r is about 0.3069, so
  // p is about 1.3591 and doubling it gives 2.7183.
  const double k = std::floor(x * kInvLn2 + 0.5);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;
  double p = 1.0;
  for (double n = 14; n >= 1; --n) p = 1.0 + p * r / n;  // Horner on the sum of r^n / n!
  return std::ldexp(p, static_cast<int>(k));
}

// ln x = e ln 2 + ln m with m in [sqrt(1/2), sqrt(2)); false outside (0, inf).
bool LogParts(double x, double& e, double& lnM, double& special) {
  // On false only `special` is set, on true only `e` and `lnM`; callers must read accordingly.
  if (std::isnan(x) || x < 0) {
    special = kNaN;
    return false;
  }
  if (x == 0) {
    special = -std::numeric_limits<double>::infinity();
    return false;
  }
  if (std::isinf(x)) {
    special = x;
    return false;
  }
  int exponent = 0;
  double m = std::frexp(x, &exponent);
  // frexp gives m in [0.5, 1); doubling the low part centres m on 1. For x = 10, 0.625 * 2^4
  // becomes 1.25 * 2^3. For x = 1, m is exactly 1 and e is 0, so the logarithm is exactly 0.
  if (m < kSqrtHalf) {
    m *= 2;
    --exponent;
  }
  // ln m = 2 atanh(s), a series in odd powers of s. The range of m keeps |s| below about 0.172, so
  // ten terms after the first are enough.
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double p = 0;
  for (int n = 10; n >= 1; --n) p = p * s2 + 1.0 / (2.0 * n + 1.0);
  lnM = 2.0 * (s + s * s2 * p);
  e = exponent;
  return true;
}

double LogD(double x) {
  double e, lnM, special;
  if (!LogParts(x, e, lnM, special)) return special;
  return e * kLn2 + lnM;
}

}  // namespace

float Sin(float x) { return static_cast<float>(SinD(x)); }
float Cos(float x) { return static_cast<float>(CosD(x)); }
void SinCos(float x, float& sin, float& cos) {
  if (!std::isfinite(x)) {
    sin = cos = static_cast<float>(kNaN);
    return;
  }
  // For -0 the series adds -0 and +0, which makes +0, so both zeros give a positive zero sine.
  if (x == 0) {
    // What the series give at either zero (a limb at rest asks often).
    sin = 0.0f;
    cos = 1.0f;
    return;
  }
  double r;
  const int q = Reduce(x, r);
  const double s = SinSeries(r), c = CosSeries(r);
  // The quadrants of SinD and CosD above.
  switch (q) {
    case 0:
      sin = static_cast<float>(s);
      cos = static_cast<float>(c);
      break;
    case 1:
      sin = static_cast<float>(c);
      cos = static_cast<float>(-s);
      break;
    case 2:
      sin = static_cast<float>(-s);
      cos = static_cast<float>(-c);
      break;
    default:
      sin = static_cast<float>(-c);
      cos = static_cast<float>(s);
      break;
  }
}
void SinCos2(const float x[2], float sin[2], float cos[2]) {
  // One special lane sends both through the scalar path, so the code below sees only finite,
  // nonzero angles.
  if (!std::isfinite(x[0]) || !std::isfinite(x[1]) || x[0] == 0 || x[1] == 0) {
    SinCos(x[0], sin[0], cos[0]);
    SinCos(x[1], sin[1], cos[1]);
    return;
  }
  // Each lane does SinSeries' and CosSeries' operations in their order: the same bits.
  typedef double Pair __attribute__((vector_size(16)));
  double r0, r1;
  const int q[2] = {Reduce(x[0], r0), Reduce(x[1], r1)};
  const Pair r = {r0, r1};
  const Pair r2 = r * r;
  auto k = [](double v) { return Pair{v, v}; };
  Pair p = k(-1.0 / 1307674368000.0);
  p = p * r2 + k(1.0 / 6227020800.0);
  p = p * r2 - k(1.0 / 39916800.0);
  p = p * r2 + k(1.0 / 362880.0);
  p = p * r2 - k(1.0 / 5040.0);
  p = p * r2 + k(1.0 / 120.0);
  p = p * r2 - k(1.0 / 6.0);
  const Pair sp = r + r * r2 * p;
  Pair c = k(1.0 / 20922789888000.0);
  c = c * r2 - k(1.0 / 87178291200.0);
  c = c * r2 + k(1.0 / 479001600.0);
  c = c * r2 - k(1.0 / 3628800.0);
  c = c * r2 + k(1.0 / 40320.0);
  c = c * r2 - k(1.0 / 720.0);
  c = c * r2 + k(1.0 / 24.0);
  c = c * r2 - k(0.5);
  const Pair cp = k(1.0) + r2 * c;
  for (int i = 0; i < 2; ++i) {
    const double s = sp[i], co = cp[i];
    // The lanes can lie in different quadrants, so the selection is done per lane.
    switch (q[i]) {
      case 0:
        sin[i] = static_cast<float>(s);
        cos[i] = static_cast<float>(co);
        break;
      case 1:
        sin[i] = static_cast<float>(co);
        cos[i] = static_cast<float>(-s);
        break;
      case 2:
        sin[i] = static_cast<float>(-s);
        cos[i] = static_cast<float>(-co);
        break;
      default:
        sin[i] = static_cast<float>(-co);
        cos[i] = static_cast<float>(s);
        break;
    }
  }
}
float Tan(float x) {
  const double s = SinD(x), c = CosD(x);
  return static_cast<float>(s / c);
}
float Asin(float x) {
  if (std::isnan(x)) return x;
  // Clamping keeps the product under the root from going negative. At either end the root is 0,
  // and Atan2D returns plus or minus pi/2 from its x == 0 branch.
  const double d = x < -1 ? -1.0 : (x > 1 ? 1.0 : static_cast<double>(x));
  return static_cast<float>(Atan2D(d, std::sqrt((1.0 - d) * (1.0 + d))));
}
float Atan(float x) { return static_cast<float>(AtanD(x)); }
float Atan2(float y, float x) { return static_cast<float>(Atan2D(y, x)); }
float Exp(float x) { return static_cast<float>(ExpD(x)); }
float Exp2(float x) { return static_cast<float>(ExpD(static_cast<double>(x) * kLn2)); }
float Log(float x) { return static_cast<float>(LogD(x)); }
float Log2(float x) {
  double e, lnM, special;
  if (!LogParts(x, e, lnM, special)) return static_cast<float>(special);
  // Adding e unscaled keeps powers of two exact: for 8, e = 3 and lnM = 0.
  return static_cast<float>(e + lnM * kInvLn2);
}

float Pow(float x, float y) {
  // Tested before NaN, so Pow(NaN, 0) and Pow(1, NaN) are both 1.
  if (y == 0 || x == 1) return 1.0f;
  if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<float>::quiet_NaN();
  const double yd = y;
  const bool integer = std::floor(yd) == yd;
  // Doubles from 2^53 up are all even. The bound also excludes infinity, which passes the floor
  // test and whose fmod is NaN, and NaN != 0 would count as odd.
  const bool odd = integer && std::fabs(yd) < 9007199254740992.0 && std::fmod(yd, 2.0) != 0;
  if (x == 0) {
    // Only an odd power keeps the sign of zero: Pow(-0, -3) is -infinity, Pow(-0, -2) is
    // +infinity.
    const float zero = odd ? x : 0.0f;
    return y > 0 ? zero : std::copysign(std::numeric_limits<float>::infinity(), zero);
  }
  double base = x;
  bool negate = false;
  if (base < 0) {
    if (!integer) return std::numeric_limits<float>::quiet_NaN();
    base = -base;
    // LogD needs a positive base, so the sign is put back afterwards: Pow(-2, 3) computes 2^3 = 8
    // and returns -8.
    negate = odd;
  }
  const double r = ExpD(yd * LogD(base));
  return static_cast<float>(negate ? -r : r);
}

}  // namespace hue::portable
