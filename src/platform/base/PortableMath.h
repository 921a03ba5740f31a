#pragma once
// Transcendental functions that give the same bits on every target. The C library's
// sin, cos, atan2, exp and pow differ in their last bits between C libraries (glibc
// natively, musl in the browser), and one different bit in an angle grows into a
// different world. These use only +, -, *, / and sqrt in double precision, which
// IEEE 754 rounds the same everywhere, with a fixed order of operations (the build
// contracts no multiply-add), and round to float once at the end: a float result
// within one unit in the last place of the true value.
//
// Use them wherever the world's state depends on the result; drawing-only code may
// keep the C library's.
namespace hue::portable {

float Sin(float x);
float Cos(float x);
// Sin(x) and Cos(x), the same bits, with one reduction of x for both.
void SinCos(float x, float& sin, float& cos);
// SinCos of two angles at once, the same bits as two calls: their series run side by side.
void SinCos2(const float x[2], float sin[2], float cos[2]);
float Tan(float x);
float Asin(float x);  // x clamped to [-1, 1]
float Atan(float x);
float Atan2(float y, float x);
float Exp(float x);
float Exp2(float x);
float Log(float x);   // NaN below 0, -inf at 0
float Log2(float x);  // as Log
float Pow(float x, float y);

}  // namespace hue::portable
