#include "platform/linux/wql.h"

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/linux/codepage.h"

namespace nuxo {
namespace standin {
namespace wql {

struct Condition {
  enum class Op { And, Or, Not, IsNull, IsNotNull, Equal, NotEqual, Like };
  Op op;
  std::shared_ptr<Condition> left;   // And, Or, Not
  std::shared_ptr<Condition> right;  // And, Or
  std::wstring property;             // the comparisons
  int column = -1;
  std::wstring text;                 // Equal, NotEqual, Like
};

namespace {

constexpr size_t kMaxTokens = 1024;

bool isNameStart(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
}
bool isNameChar(wchar_t c) { return isNameStart(c) || (c >= L'0' && c <= L'9'); }
bool isSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

struct Token {
  enum class Kind { Name, String, Star, Open, Close, Equal, NotEqual, End, Bad };
  Kind kind;
  std::wstring text;
};

std::vector<Token> tokenize(const std::wstring& in) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (true) {
    while (i < in.size() && isSpace(in[i])) ++i;
    if (i == in.size()) break;
    const wchar_t c = in[i];
    if (isNameStart(c)) {
      const size_t start = i;
      while (i < in.size() && isNameChar(in[i])) ++i;
      tokens.push_back({Token::Kind::Name, in.substr(start, i - start)});
    } else if (c == L'\'' || c == L'"') {
      std::wstring text;
      ++i;
      while (i < in.size() && in[i] != c) {
        if (in[i] == L'\\' && i + 1 < in.size()) ++i;
        text.push_back(in[i++]);
      }
      if (i == in.size()) return {{Token::Kind::Bad, L""}};  // unterminated
      ++i;
      tokens.push_back({Token::Kind::String, std::move(text)});
    } else if (c == L'*') {
      tokens.push_back({Token::Kind::Star, L""});
      ++i;
    } else if (c == L'(') {
      tokens.push_back({Token::Kind::Open, L""});
      ++i;
    } else if (c == L')') {
      tokens.push_back({Token::Kind::Close, L""});
      ++i;
    } else if (c == L'=') {
      tokens.push_back({Token::Kind::Equal, L""});
      ++i;
    } else if ((c == L'<' && i + 1 < in.size() && in[i + 1] == L'>') ||
               (c == L'!' && i + 1 < in.size() && in[i + 1] == L'=')) {
      tokens.push_back({Token::Kind::NotEqual, L""});
      i += 2;
    } else {
      return {{Token::Kind::Bad, L""}};
    }
  }
  tokens.push_back({Token::Kind::End, L""});
  return tokens;
}

// Recursive descent over the tokens; each rule answers null on a syntax error.
class Parser {
 public:
  explicit Parser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

  bool query(Query* out) {
    if (!keyword(L"SELECT") || !take(Token::Kind::Star) || !keyword(L"FROM")) return false;
    if (peek().kind != Token::Kind::Name || isKeyword(peek())) return false;
    out->className = tokens_[at_++].text;
    out->where = nullptr;
    if (keyword(L"WHERE")) {
      out->where = orCondition();
      if (out->where == nullptr) return false;
    }
    return take(Token::Kind::End);
  }

 private:
  using Node = std::shared_ptr<Condition>;

  const Token& peek() const { return tokens_[at_]; }

  bool take(Token::Kind kind) {
    if (peek().kind != kind) return false;
    ++at_;
    return true;
  }

  static bool isKeyword(const Token& t) {
    static const wchar_t* const kWords[] = {L"SELECT", L"FROM", L"WHERE", L"AND", L"OR",
                                            L"NOT",    L"IS",   L"NULL",  L"LIKE"};
    if (t.kind != Token::Kind::Name) return false;
    for (const wchar_t* w : kWords) {
      if (equalIgnoringAsciiCase(t.text, w)) return true;
    }
    return false;
  }

  bool keyword(const wchar_t* word) {
    if (peek().kind != Token::Kind::Name || !equalIgnoringAsciiCase(peek().text, word)) return false;
    ++at_;
    return true;
  }

  static Node node(Condition::Op op, Node left = nullptr, Node right = nullptr) {
    auto n = std::make_shared<Condition>();
    n->op = op;
    n->left = std::move(left);
    n->right = std::move(right);
    return n;
  }

  Node orCondition() {
    Node left = andCondition();
    while (left != nullptr && keyword(L"OR")) {
      Node right = andCondition();
      if (right == nullptr) return nullptr;
      left = node(Condition::Op::Or, left, right);
    }
    return left;
  }

  Node andCondition() {
    Node left = unary();
    while (left != nullptr && keyword(L"AND")) {
      Node right = unary();
      if (right == nullptr) return nullptr;
      left = node(Condition::Op::And, left, right);
    }
    return left;
  }

  Node unary() {
    if (keyword(L"NOT")) {
      Node inner = unary();
      return inner != nullptr ? node(Condition::Op::Not, inner) : nullptr;
    }
    if (take(Token::Kind::Open)) {
      Node inner = orCondition();
      return inner != nullptr && take(Token::Kind::Close) ? inner : nullptr;
    }
    return comparison();
  }

  Node comparison() {
    if (peek().kind != Token::Kind::Name || isKeyword(peek())) return nullptr;
    std::wstring property = tokens_[at_++].text;
    Node n;
    if (keyword(L"IS")) {
      const bool negated = keyword(L"NOT");
      if (!keyword(L"NULL")) return nullptr;
      n = node(negated ? Condition::Op::IsNotNull : Condition::Op::IsNull);
    } else if (peek().kind == Token::Kind::Equal || peek().kind == Token::Kind::NotEqual) {
      const bool equal = tokens_[at_++].kind == Token::Kind::Equal;
      if (keyword(L"NULL")) {
        n = node(equal ? Condition::Op::IsNull : Condition::Op::IsNotNull);
      } else if (peek().kind == Token::Kind::String) {
        n = node(equal ? Condition::Op::Equal : Condition::Op::NotEqual);
        n->text = tokens_[at_++].text;
      } else {
        return nullptr;
      }
    } else if (keyword(L"LIKE")) {
      if (peek().kind != Token::Kind::String) return nullptr;
      n = node(Condition::Op::Like);
      n->text = tokens_[at_++].text;
    } else {
      return nullptr;
    }
    n->property = std::move(property);
    return n;
  }

  std::vector<Token> tokens_;
  size_t at_ = 0;
};

bool bindNode(Condition* n, const std::function<int(const std::wstring&)>& columnOf) {
  if (n == nullptr) return true;
  switch (n->op) {
    case Condition::Op::And:
    case Condition::Op::Or:
      return bindNode(n->left.get(), columnOf) && bindNode(n->right.get(), columnOf);
    case Condition::Op::Not:
      return bindNode(n->left.get(), columnOf);
    default:
      n->column = columnOf(n->property);
      return n->column >= 0;
  }
}

bool evaluate(const Condition& n, const std::function<const Value&(int)>& valueOf) {
  switch (n.op) {
    case Condition::Op::And:
      return evaluate(*n.left, valueOf) && evaluate(*n.right, valueOf);
    case Condition::Op::Or:
      return evaluate(*n.left, valueOf) || evaluate(*n.right, valueOf);
    case Condition::Op::Not:
      return !evaluate(*n.left, valueOf);
    default:
      break;
  }
  if (n.column < 0) return false;  // never bound
  const Value& value = valueOf(n.column);
  switch (n.op) {
    case Condition::Op::IsNull:
      return !value.has_value();
    case Condition::Op::IsNotNull:
      return value.has_value();
    case Condition::Op::Equal:
      return value.has_value() && equalText(*value, n.text);
    case Condition::Op::NotEqual:
      return value.has_value() && !equalText(*value, n.text);
    case Condition::Op::Like:
      return value.has_value() && likeText(*value, n.text);
    default:
      return false;
  }
}

}  // namespace

bool parse(const std::wstring& text, Query* query) {
  std::vector<Token> tokens = tokenize(text);
  // Far beyond any real query; it bounds how deep parsing and evaluation recurse.
  if (tokens.size() > kMaxTokens) return false;
  Parser parser(std::move(tokens));
  return parser.query(query);
}

bool bind(Query* query, const std::function<int(const std::wstring&)>& columnOf) {
  return bindNode(query->where.get(), columnOf);
}

bool matches(const Query& query, const std::function<const Value&(int)>& valueOf) {
  return query.where == nullptr || evaluate(*query.where, valueOf);
}

bool equalText(const std::wstring& a, const std::wstring& b) { return equalIgnoringAsciiCase(a, b); }

// '%' matches any run of characters, '_' exactly one. The value must be used
// up exactly: a pattern left over when the value ends matches only if what
// is left is all '%'.
bool likeText(const std::wstring& value, const std::wstring& pattern) {
  size_t v = 0, p = 0;
  size_t starP = std::wstring::npos, starV = 0;
  while (v < value.size()) {
    if (p < pattern.size() && pattern[p] == L'%') {
      starP = p++;
      starV = v;
    } else if (p < pattern.size() && (pattern[p] == L'_' || foldAsciiCase(pattern[p]) == foldAsciiCase(value[v]))) {
      ++p;
      ++v;
    } else if (starP != std::wstring::npos) {
      p = starP + 1;
      v = ++starV;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == L'%') ++p;
  return p == pattern.size();
}

}  // namespace wql
}  // namespace standin
}  // namespace nuxo
