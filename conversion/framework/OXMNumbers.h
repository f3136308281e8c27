#pragma once

#include <string>
#include <string_view>

// Numbers as the conversion core writes and reads them in documents. None of these functions depends on the
// process locale: the decimal separator is always ".".

// Fixed notation with six digits after the point: 12 gives "12.000000", -3.25 gives "-3.250000".
std::string OXMDecimalText(double value);
// Appends OXMDecimalText of the value to the text (nothing for a value too long to write).
void OXMAppendDecimalText(std::string& text, double value);

// Reads the longest numeric prefix after leading white space (sign, point, exponent, "inf", "nan" and
// hexadecimal floats allowed); 0 when there is none.
double OXMReadNumberLenient(std::string_view text);

// As OXMReadNumberLenient, but raises std::invalid_argument when the text holds no number and
// std::out_of_range when the number does not fit a double.
double OXMReadNumberStrict(std::string_view text);

// Reads the leading whole number after white space as std::stoi does (an optional sign, then decimal
// digits; what follows them is ignored). Raises std::invalid_argument("stoi") when no digits stand there
// and std::out_of_range("stoi") beyond the 32-bit range.
int OXMReadIntegerStrict(std::string_view text);
