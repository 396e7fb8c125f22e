/*
 * RC4Init builds the permutation from the key and saves a copy of it in the upper half.
 * RC4CryptContinued draws keystream from the working half while carrying i and j between calls,
 * and RC4Crypt runs it from position zero.
 */
#include "protocol/RC4.h"

#include <stdexcept>
#include <utility>

void RC4Init(RC4State& state, const quint8* key, int keyLength)
{
    if (keyLength < 1 || keyLength > 256)
        throw std::invalid_argument("RC4: Invalid key length");
    for (int i = 0; i < 256; ++i)
        state[i] = static_cast<quint8>(i);
    quint8 j = 0;
    for (int i = 0; i < 256; ++i) {
        // Key bytes repeat cyclically: with a 5-byte key, i = 7 uses key[2].
        j = static_cast<quint8>(j + state[i] + key[i % keyLength]);
        std::swap(state[i], state[j]);
    }
    std::copy(state.begin(), state.begin() + 256, state.begin() + 256);
}

void RC4Crypt(RC4State& state, const quint8* input, quint8* output, qsizetype count)
{
    quint8 i = 0;
    quint8 j = 0;
    RC4CryptContinued(state, i, j, input, output, count);
}

void RC4CryptContinued(RC4State& state, quint8& i, quint8& j, const quint8* input, quint8* output,
                       qsizetype count)
{
    for (qsizetype n = 0; n < count; ++n) {
        // i and j are quint8, so they wrap from 255 to 0.
        i = static_cast<quint8>(i + 1);
        j = static_cast<quint8>(j + state[i]);
        std::swap(state[i], state[j]);
        output[n] = input[n] ^ state[static_cast<quint8>(state[i] + state[j])];
    }
}

void RC4Burn(RC4State& state)
{
    state.fill(0xFF);
}
