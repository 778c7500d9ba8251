#include <cmath>
#include <limits>
#include <stdexcept>

#include "api/param_text.hpp"
#include "base/number_text.hpp"

namespace ostrel {
namespace orva_impl {

using orva::Coord;
using orva::ParamValue;

namespace {

enum class TokenKind { kInteger, kDecimal, kText };

struct Token {
  TokenKind kind = TokenKind::kText;
  std::string text;
  // Integers and decimals both; an integer keeps its exact int beside it.
  double number = 0.0;
  int integer = 0;
};

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSpace(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsSpace(text[i])) ++i;
    if (i > start) words.emplace_back(text, start, i - start);
  }
  return words;
}

// An optional '-' and one or more digits, nothing else.
bool IsIntegerForm(const std::string& word) {
  const std::size_t start = (!word.empty() && word[0] == '-') ? 1 : 0;
  if (word.size() == start) return false;
  for (std::size_t i = start; i < word.size(); ++i) {
    if (!IsDigit(word[i])) return false;
  }
  return true;
}

// As std::stoi on an integer form: any value outside the int range is a range error.
int ToInt(const std::string& word) {
  const bool negative = word[0] == '-';
  const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                   : static_cast<long long>(std::numeric_limits<int>::max());
  long long magnitude = 0;
  for (std::size_t i = negative ? 1 : 0; i < word.size(); ++i) {
    magnitude = magnitude * 10 + (word[i] - '0');
    if (magnitude > limit) throw std::out_of_range("stoi");
  }
  return static_cast<int>(negative ? -magnitude : magnitude);
}

std::size_t SkipDigits(const std::string& word, std::size_t i) {
  while (i < word.size() && IsDigit(word[i])) ++i;
  return i;
}

// Sign, digits with an optional point and further digits (or a point and digits), then an
// optional exponent with at least one digit: the decimal a standard stream reads, without the
// hexadecimal, infinity and not-a-number forms.
bool IsDecimalForm(const std::string& word) {
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  const std::size_t int_start = i;
  i = SkipDigits(word, i);
  std::size_t mantissa_digits = i - int_start;
  if (i < word.size() && word[i] == '.') {
    const std::size_t fraction_start = ++i;
    i = SkipDigits(word, i);
    mantissa_digits += i - fraction_start;
  }
  if (mantissa_digits == 0) return false;
  if (i < word.size() && (word[i] == 'e' || word[i] == 'E')) {
    ++i;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    const std::size_t exponent_start = i;
    i = SkipDigits(word, i);
    if (i == exponent_start) return false;
  }
  return i == word.size();
}

Token Classify(std::string word) {
  Token token;
  if (IsIntegerForm(word)) {
    token.kind = TokenKind::kInteger;
    token.integer = ToInt(word);
    token.number = token.integer;
  } else if (IsDecimalForm(word)) {
    const base::DecimalConversion conversion = base::ConvertDecimalClassic(word.c_str());
    // Too large for a double: a stream would refuse it, so it stays a text.
    if (!std::isinf(conversion.value)) {
      if (conversion.range_error) throw std::out_of_range("stod");
      token.kind = TokenKind::kDecimal;
      token.number = conversion.value;
    }
  }
  token.text = std::move(word);
  return token;
}

double NumberAt(const std::vector<Token>& tokens, std::size_t index) {
  if (tokens[index].kind == TokenKind::kText) throw std::out_of_range("map::at");
  return tokens[index].number;
}

const std::string& TextAt(const std::vector<Token>& tokens, std::size_t index) {
  if (tokens[index].kind != TokenKind::kText) throw std::out_of_range("map::at");
  return tokens[index].text;
}

template <std::size_t N>
void ReadNumbers(const std::vector<Token>& tokens, std::size_t& index,
                 std::array<double, N>& values) {
  for (double& value : values) value = NumberAt(tokens, index++);
}

ParamValue ValuesToCoord(const std::vector<Token>& tokens) {
  if (tokens.size() % kElementsPerCoord != 0) {
    throw std::logic_error(
        "[ostrel::orva::Robot::ValuesToCoord] Number of elements is not a mutiple of "
        "kElementsPerCoord");
  }
  std::vector<Coord> coords(tokens.size() / kElementsPerCoord);
  std::size_t index = 0;
  for (Coord& coord : coords) {
    ReadNumbers(tokens, index, coord.position);
    ReadNumbers(tokens, index, coord.orientation);
    for (std::string& frame : coord.ref_frame) frame = TextAt(tokens, index++);
    ReadNumbers(tokens, index, coord.ref_q_m);
    ReadNumbers(tokens, index, coord.ref_q_e);
  }
  if (coords.size() == 1) return coords.front();
  return coords;
}

template <typename T, typename Pick>
ParamValue OneOrList(const std::vector<Token>& tokens, Pick pick) {
  if (tokens.size() == 1) return pick(tokens.front());
  std::vector<T> values;
  values.reserve(tokens.size());
  for (const Token& token : tokens) values.push_back(pick(token));
  return values;
}

}  // namespace

ParamValue StringToValue(const std::string& text) {
  std::vector<Token> tokens;
  std::size_t integers = 0;
  std::size_t decimals = 0;
  for (std::string& word : SplitWords(text)) {
    tokens.push_back(Classify(std::move(word)));
    integers += tokens.back().kind == TokenKind::kInteger;
    decimals += tokens.back().kind == TokenKind::kDecimal;
  }
  const std::size_t numbers = integers + decimals;
  if (tokens.empty()) return std::vector<std::string>{};
  if (numbers == 0) {
    return OneOrList<std::string>(tokens, [](const Token& t) { return t.text; });
  }
  if (numbers < tokens.size()) return ValuesToCoord(tokens);
  if (decimals == 0) return OneOrList<int>(tokens, [](const Token& t) { return t.integer; });
  // Integers mixed with decimals read as decimals.
  return OneOrList<double>(tokens, [](const Token& t) { return t.number; });
}

std::map<std::string, ParamValue> StringsToMap(const std::vector<std::string>& entries) {
  std::map<std::string, ParamValue> values;
  for (const std::string& entry : entries) {
    // "name = value": the character before the first '=' (normally a blank) is dropped. Without
    // an '=' the whole entry is both name and value; with '=' first it is the whole name.
    const std::size_t equals = entry.find('=');
    std::string name = entry;
    std::string value_text = entry;
    if (equals != std::string::npos) {
      if (equals > 0) name = entry.substr(0, equals - 1);
      value_text = entry.substr(equals + 1);
    }
    ParamValue value = StringToValue(value_text);
    values.emplace(std::move(name), std::move(value));
  }
  return values;
}

}  // namespace orva_impl
}  // namespace ostrel
