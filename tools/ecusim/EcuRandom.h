#pragma once

#include <cmath>
#include <cstdint>

// The simulator's one source of chance: splitmix64, the same numbers on every platform and
// compiler (the standard library's distributions differ between them). A keyed draw gives a
// value fixed by its key (a time slot, a channel, the seed), so a state can be asked for at any
// time; a stream gives a sequence for what runs step by step.
namespace EcuRandom {
inline uint64_t Mix(uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// A key from the seed, a channel and a slot (a time step, a leg).
inline uint64_t Key(uint32_t Seed, uint64_t Channel, int64_t Slot) {
    return Mix(Mix(Mix(Seed) ^ Channel) ^ static_cast<uint64_t>(Slot));
}

// Uniform in (0, 1).
inline double Unit(uint64_t Key) {
    return (static_cast<double>(Mix(Key) >> 11) + 0.5) / 9007199254740992.0;
}

// Uniform in [-1, 1].
inline double Signed(uint64_t Key) {
    return 2 * Unit(Key) - 1;
}

// A standard normal deviate (Box-Muller).
inline double Normal(uint64_t Key) {
    const double u1 = Unit(Key), u2 = Unit(Key ^ 0x5851F42D4C957F2Dull);
    return std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2);
}

class TStream {
public:
    explicit TStream(uint64_t Seed) : State(Mix(Seed)) {}
    double Unit() { return EcuRandom::Unit(State++); }
    double Normal() { return EcuRandom::Normal(State++); }

private:
    uint64_t State;
};
} // namespace EcuRandom
