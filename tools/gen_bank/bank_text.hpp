#pragma once
// Texts of realistic length and make-up for the synthetic questions. Lengths are UTF-8 bytes.

#include <optional>
#include <string>

#include "prng.hpp"

namespace vexlora::gen_bank {

inline constexpr std::size_t kQuestionMin = 80, kQuestionMax = 400;
inline constexpr std::size_t kOptionMin = 5, kOptionMax = 80;
inline constexpr std::size_t kExplanationMax = 300;

// 80 to 400 bytes, mostly short; some hold a line break (a passage or an instruction before the
// question) and some non-ASCII letters and signs.
std::string question_text(Prng& rng);

// 5 to 80 bytes: a figure with its unit or a short phrase.
std::string option_text(Prng& rng);

// 0 to 300 bytes, or nothing (NULL in the bank).
std::optional<std::string> explanation_text(Prng& rng);

}  // namespace vexlora::gen_bank
