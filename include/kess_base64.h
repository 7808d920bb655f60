// Base64 with the standard alphabet and "=" padding.
//
// Input is never rejected: any character outside the alphabet (blanks and line
// ends included) decodes as the digit 0. Output that does not fit is dropped
// and shown by the result.
#pragma once

#include "buffer.h"

// The digit for 0..63; "=" for anything larger.
char base64_encode_byte(int value);

// Append the encoding; 1 when the buffer's length afterwards is below 5999.
int base64_encode(Buffer& out, const unsigned char* data, int length);
int base64_encode(Buffer& out, const char* text);

// Decodes up to the end of text or the first "="; 1 when the buffer's length
// afterwards is below 5999, 0 also for a null text.
int base64_decode(Buffer& out, const char* text);
// Decodes into size bytes; returns the bytes written, or 0 when more digits
// followed once the array was full (also for null or empty text or size < 1).
int base64_decode(unsigned char* out, int size, const char* text);
