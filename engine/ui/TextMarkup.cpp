/*
 * Turns a marked-up string into runs of plain text in three passes. Tokenize cuts the source into
 * text and well-formed tags, Match marks the tags that have a partner, and Parse walks the tokens
 * with a stack of colours, a stack of links and a bold depth, giving each piece the look in force
 * at that point. Tokens hold views into the source string, so it must outlive them; the runs own
 * their text.
 */
#include "engine/ui/TextMarkup.h"

namespace engine {

namespace {

enum class TagKind { Color, Bold, Link };

struct Token {
  std::string_view text;  // the source characters (the whole tag for a tag)
  bool isTag = false;
  TagKind kind = TagKind::Bold;
  bool closing = false;
  Color color;
  std::string linkId;
  bool works = false;  // a tag that was matched with its partner
};

// A tag value after '=': "..." or '...' or the bare characters up to '>'.
std::optional<std::string_view> TagValue(std::string_view v) {
  // A lone quote is one character long, so it misses this branch and is refused by the check below
  // it.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) {
    char quote = v.front();
    if (v.back() != quote) return std::nullopt;
    v = v.substr(1, v.size() - 2);
    if (v.find(quote) != std::string_view::npos) return std::nullopt;
    return v;
  }
  if (!v.empty() && (v.front() == '"' || v.front() == '\'')) return std::nullopt;
  if (v.find_first_of(" \t\"'") != std::string_view::npos) return std::nullopt;
  return v;
}

// Reads a tag whose '<' is at `s[0]`; nothing when these characters are not a working tag.
std::optional<Token> ReadTag(std::string_view s) {
  size_t end = s.find('>');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view inner = s.substr(1, end - 1);
  // With a stray '<' in front of a good tag, the first '>' belongs to the later '<', so this one
  // is refused and Tokenize gets to try the later one.
  if (inner.find('<') != std::string_view::npos) return std::nullopt;
  Token t;
  t.text = s.substr(0, end + 1);
  t.isTag = true;
  if (inner == "b" || inner == "/b") {
    t.kind = TagKind::Bold;
    t.closing = inner[0] == '/';
    return t;
  }
  if (inner == "/color" || inner == "/link") {
    t.kind = inner == "/color" ? TagKind::Color : TagKind::Link;
    t.closing = true;
    return t;
  }
  constexpr std::string_view kColor = "color=", kLink = "link=";
  if (inner.substr(0, kColor.size()) == kColor) {
    auto value = TagValue(inner.substr(kColor.size()));
    if (!value) return std::nullopt;
    auto c = Color::FromHex(*value);
    if (!c) return std::nullopt;
    t.kind = TagKind::Color;
    t.color = *c;
    return t;
  }
  if (inner.substr(0, kLink.size()) == kLink) {
    auto value = TagValue(inner.substr(kLink.size()));
    // An empty id is refused because an empty linkId in a run means it is not part of a link.
    if (!value || value->empty()) return std::nullopt;
    t.kind = TagKind::Link;
    t.linkId = std::string(*value);
    return t;
  }
  return std::nullopt;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> tokens;
  size_t textStart = 0;
  auto flushText = [&](size_t upTo) {
    if (upTo <= textStart) return;
    Token t;
    t.text = s.substr(textStart, upTo - textStart);
    tokens.push_back(std::move(t));
  };
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '<') continue;
    // A refused '<' leaves textStart alone, so its characters stay in the surrounding text.
    if (auto tag = ReadTag(s.substr(i))) {
      flushText(i);
      // Stops on the '>', since the loop's own step moves past it.
      i += tag->text.size() - 1;
      tokens.push_back(std::move(*tag));
      textStart = i + 1;
    }
  }
  flushText(s.size());
  return tokens;
}

// Pairs opening and closing tags; what is left unpaired stays plain text.
void Match(std::vector<Token>& tokens) {
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    Token& t = tokens[i];
    if (!t.isTag) continue;
    if (!t.closing) {
      open.push_back(i);
      continue;
    }
    // Searches from the innermost open tag outwards. With bold and then colour open, a closing
    // bold stops at depth 1: the colour leaves the stack with works still false, and the bold pair
    // is marked.
    size_t depth = open.size();
    while (depth > 0 && tokens[open[depth - 1]].kind != t.kind) --depth;
    if (depth == 0) continue;  // nothing of its kind is open
    // Inner tags still open are broken; they were never applied.
    open.resize(depth);
    tokens[open.back()].works = true;
    t.works = true;
    open.pop_back();
  }
}

}  // namespace

std::vector<TextRun> TextMarkup::Parse(std::string_view markup) {
  std::vector<Token> tokens = Tokenize(markup);
  Match(tokens);

  std::vector<std::optional<Color>> colors;
  std::vector<std::string> links;
  int bold = 0;
  std::vector<TextRun> runs;
  auto append = [&](std::string_view text) {
    TextRun look;
    // The innermost colour and link win; the outer ones return once the inner tag closes.
    look.color = colors.empty() ? std::nullopt : colors.back();
    look.bold = bold > 0;
    look.linkId = links.empty() ? std::string() : links.back();
    // Joining equal looks keeps neighbours different: an unmatched closing tag between two words
    // becomes text, and all three pieces form one run.
    if (!runs.empty() && runs.back().SameLook(look)) {
      runs.back().text += text;
      return;
    }
    look.text = std::string(text);
    runs.push_back(std::move(look));
  };
  for (const Token& t : tokens) {
    if (!t.isTag || !t.works) {
      append(t.text);
      continue;
    }
    // Only matched tags get here, and Match pairs them properly nested, so a closing tag finds its
    // own entry on top of its stack.
    switch (t.kind) {
      case TagKind::Color:
        if (t.closing)
          colors.pop_back();
        else
          colors.push_back(t.color);
        break;
      case TagKind::Bold:
        // A count and not a flag: with one bold inside another, the inner closing tag takes it
        // from 2 to 1 and the text stays bold.
        bold += t.closing ? -1 : 1;
        break;
      case TagKind::Link:
        if (t.closing)
          links.pop_back();
        else
          links.push_back(t.linkId);
        break;
    }
  }
  return runs;
}

std::string TextMarkup::StripTags(std::string_view markup) {
  std::string out;
  for (const TextRun& r : Parse(markup)) out += r.text;
  return out;
}

}  // namespace engine
