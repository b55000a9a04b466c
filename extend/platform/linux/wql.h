// The WQL the stand-in's WMI answers: "SELECT * FROM class [WHERE condition]".
//
// A condition is built of
//   property IS NULL, property IS NOT NULL
//   property = 'text', property <> 'text' (also !=), property = NULL, property <> NULL
//   property LIKE 'pattern'   (% any run of characters, _ exactly one)
//   NOT c, c AND c, c OR c, (c)
// NOT binds tighter than AND, AND tighter than OR. Keywords, class and
// property names, and text comparisons ignore case (ASCII letters). Strings
// are in single or double quotes; a backslash takes the next character as it
// is. A comparison with NULL is an is-null test; any other comparison of a
// null value is false.
//
// The evaluator knows nothing of classes: it reaches an object's values only
// through the accessor it is given.
#ifndef NUXO_PLATFORM_LINUX_WQL_H_
#define NUXO_PLATFORM_LINUX_WQL_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace nuxo {
namespace standin {
namespace wql {

// A property's value: its text, or nothing for null.
using Value = std::optional<std::wstring>;

struct Condition;

struct Query {
  std::wstring className;
  std::shared_ptr<Condition> where;  // null: every object matches
};

// Parses the text; false when it is not a query of the form above, or has
// more than 1024 tokens.
bool parse(const std::wstring& text, Query* query);

// Resolves every property the condition names through `columnOf`, which
// answers a column number or -1 for a name the class lacks. False when a
// name is unknown.
bool bind(Query* query, const std::function<int(const std::wstring& name)>& columnOf);

// Whether the object whose column values `valueOf` gives meets the (bound)
// condition.
bool matches(const Query& query, const std::function<const Value&(int column)>& valueOf);

// Text comparisons as WQL makes them, without regard to ASCII case.
bool equalText(const std::wstring& a, const std::wstring& b);
bool likeText(const std::wstring& value, const std::wstring& pattern);

}  // namespace wql
}  // namespace standin
}  // namespace nuxo

#endif  // NUXO_PLATFORM_LINUX_WQL_H_
