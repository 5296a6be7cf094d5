#pragma once

namespace soundgen {

// Attack-decay-sustain-release shape for amplitude, filter cutoff or modulation depth. The attack
// is a smooth S-curve, decay and release are exponential but reach their goal exactly at their
// stated time, so a voice rendered for gate + release ends at true silence.
class Envelope {
 public:
  Envelope() = default;
  Envelope(double attack, double decay, double sustain, double release)
      : attack_(attack), decay_(decay), sustain_(sustain), release_(release) {}

  // Level at `t` seconds after the note starts, for a note held for `gate` seconds.
  double At(double t, double gate) const;

  double Release() const { return release_; }
  double Attack() const { return attack_; }

 private:
  // Level while the note is held.
  double Held(double t) const;

  double attack_ = 0.005;
  double decay_ = 0.1;
  double sustain_ = 1.0;
  double release_ = 0.1;
};

}  // namespace soundgen
