#include "bank_text.hpp"

#include <array>
#include <string_view>

namespace vexlora::gen_bank {
namespace {

// Plain words of the kind exam questions are made of; none is longer than 15 bytes.
constexpr std::array<std::string_view, 96> kWords = {
    "the", "of", "a", "an", "is", "are", "which", "following", "correct", "statement", "about",
    "value", "function", "process", "energy", "solution", "reaction", "government", "market", "price",
    "demand", "supply", "cell", "organism", "plant", "animal", "force", "motion", "velocity", "mass",
    "equation", "number", "sum", "ratio", "angle", "triangle", "circle", "area", "volume", "length",
    "word", "sentence", "meaning", "opposite", "nearest", "passage", "author", "poem", "character",
    "theme", "country", "state", "federal", "constitution", "election", "party", "trade", "export",
    "import", "capital", "labour", "land", "soil", "crop", "farm", "water", "rainfall", "climate",
    "map", "scale", "river", "account", "ledger", "balance", "profit", "cost", "interest", "rate",
    "in", "on", "by", "with", "from", "that", "when", "most", "best", "likely", "main", "major",
    "first", "second", "during", "because", "therefore", "however"};

// Non-ASCII letters and signs that Nigerian exam texts carry: Yoruba, Igbo and Hausa names, the naira,
// mathematics and quoted speech.
constexpr std::array<std::string_view, 22> kNonAscii = {
    "Ọ̀yọ́", "Ìbàdàn", "Ṣàngó", "Èkó", "Ọbáfẹ́mi", "Ọba", "Ẹ̀gbá", "ụlọ", "Ɓauchi", "ƙasa", "naïve",
    "café", "₦1,500", "₦250", "π", "θ", "√3", "25°C", "x²", "µm", "Δt", "“so”"};

constexpr std::array<std::string_view, 12> kOpeners = {
    "Which of the following", "What is the", "Calculate the", "Find the value of", "The main function of",
    "Choose the option nearest in meaning to", "Simplify the expression for", "According to the passage,",
    "Evaluate the", "Identify the", "In the diagram above,", "Who was the"};

constexpr std::array<std::string_view, 6> kLeadIns = {
    "Read the passage below and answer the question.", "Study the table below carefully.",
    "Use the information below to answer the question.", "Consider the following statements.",
    "The diagram shows a simple experiment.", "A farmer recorded the data below."};

constexpr std::array<std::string_view, 10> kUnits = {"cm", "kg", "m/s", "N", "J", "mol", "K", "years", "%",
                                                      "naira"};

template <std::size_t N>
std::string_view pick(Prng& rng, const std::array<std::string_view, N>& list) {
  return list[below(rng, N)];
}

// Appends words until the text reaches `target` bytes, never going past `limit`. Words are whole
// UTF-8 sequences, so a text is never cut inside a character.
void fill(std::string& out, std::size_t target, std::size_t limit, unsigned non_ascii_percent, Prng& rng) {
  while (out.size() < target) {
    const std::string_view word = chance(rng, non_ascii_percent) ? pick(rng, kNonAscii) : pick(rng, kWords);
    const std::size_t gap = out.empty() || out.back() == '\n' ? 0 : 1;
    if (out.size() + gap + word.size() > limit) break;
    if (gap) out += ' ';
    out += word;
  }
}

// Mostly short texts: the square of a uniform draw leans towards `lo`.
std::size_t skewed_length(Prng& rng, std::size_t lo, std::size_t hi) {
  const std::uint64_t span = hi - lo + 1;
  const std::uint64_t a = below(rng, span), b = below(rng, span);
  return lo + static_cast<std::size_t>(a * b / span);
}

}  // namespace

std::string question_text(Prng& rng) {
  const std::size_t target = skewed_length(rng, kQuestionMin, kQuestionMax - 1);
  const unsigned non_ascii = chance(rng, 15) ? 8 : 0;
  std::string text;
  if (chance(rng, 15)) {
    text += pick(rng, kLeadIns);
    text += '\n';
  }
  text += pick(rng, kOpeners);
  // One byte stays free for the question mark. Words are short enough that the text reaches the
  // minimum before the limit stops it.
  fill(text, target, kQuestionMax - 1, non_ascii, rng);
  while (text.size() < kQuestionMin - 1) text += " it";
  text += '?';
  return text;
}

std::string option_text(Prng& rng) {
  std::string text;
  if (chance(rng, 30)) {
    text = std::to_string(between(rng, 1, 9999));
    if (chance(rng, 40)) text += "." + std::to_string(between(rng, 1, 99));
    text += ' ';
    text += pick(rng, kUnits);
  } else {
    const std::size_t target = skewed_length(rng, kOptionMin, kOptionMax);
    fill(text, target, kOptionMax, chance(rng, 5) ? 30 : 0, rng);
  }
  while (text.size() < kOptionMin) text += " only";
  return text;
}

std::optional<std::string> explanation_text(Prng& rng) {
  if (chance(rng, 20)) return std::nullopt;
  if (chance(rng, 5)) return std::string();
  std::string text = "Because";
  const std::size_t target = skewed_length(rng, 20, kExplanationMax - 1);
  fill(text, target, kExplanationMax - 1, chance(rng, 10) ? 6 : 0, rng);
  text += '.';
  return text;
}

}  // namespace vexlora::gen_bank
