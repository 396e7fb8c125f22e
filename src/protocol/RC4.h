#pragma once

#include <QtGlobal>

#include <array>

// The RC4 stream cipher, with no keystream bytes discarded. Bytes 0-255 of the state are the
// working permutation; bytes 256-511 keep a copy of it as it stood right after key scheduling.
using RC4State = std::array<quint8, 512>;

// Key-schedules state with key[0..keyLength). Throws std::invalid_argument
// ("RC4: Invalid key length") when keyLength is outside 1..256.
void RC4Init(RC4State& state, const quint8* key, int keyLength);

// XORs count bytes of input with the keystream into output (which may be input itself). The
// keystream indices start at 0 on every call.
void RC4Crypt(RC4State& state, const quint8* input, quint8* output, qsizetype count);

// The same keystream spread over several calls: i and j start at 0 and carry the keystream
// position from one call to the next, so a text ciphered in pieces equals it ciphered whole.
void RC4CryptContinued(RC4State& state, quint8& i, quint8& j, const quint8* input, quint8* output,
                       qsizetype count);

// Overwrites the whole state, both halves, with 0xFF.
void RC4Burn(RC4State& state);
