// Powers of a float to a whole exponent, rounded to a float: the value of
// static_cast<float>(std::pow(static_cast<double>(base), e)) without the C
// library's double pow where that is certain to give the same float.
#pragma once

#include <cstdint>

// An exponent for PowToFloat: e itself and, for a whole e from 1 to
// POW_MAX_WHOLE_EXPONENT, that integer (0 otherwise: every power goes to pow).
struct PowExponent {
    double e;
    uint32_t whole;
};

inline constexpr uint32_t POW_MAX_WHOLE_EXPONENT = 1024;

PowExponent PowExponentOf(double e);

// static_cast<float>(std::pow(static_cast<double>(base), exponent.e)).
//
// For a finite base >= 0 and a whole exponent n the power is formed in 64-bit
// fixed point by squaring and multiplying (each product truncated, so the
// value found is below the exact power by less than 2^-58 of it) and rounded
// to a float in integers. The C library's pow is within far less than 2^-40
// of the exact power (its documented error is below one unit in the last
// place of a double), so where the value lies further than 2^-39 of itself
// from every halfway point between floats (and from the halfway point 2^-150
// below the smallest one), the exact power, pow's double and the value round
// to the same float. Closer to a halfway point (about one power in 2^14), and
// for a power that may overflow a float, pow itself is called.
float PowToFloat(float base, const PowExponent& exponent);
