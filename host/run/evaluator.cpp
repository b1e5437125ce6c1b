// Variables and expressions. Integers are 32-bit and wrap on overflow, as the plug-in's do;
// '+' with a string on either side joins text.
#include <climits>
#include <cstring>

#include "runtime.h"

namespace tsrun {
namespace {

// All +, - and * work on unsigned values, where overflow is defined, and this turns the low 32
// bits back into a signed result: 0x7FFFFFFF + 1 gives -2147483648.
std::int32_t wrap(std::uint32_t v) { return std::int32_t(v); }

std::int32_t divide(Runtime &rt, std::int32_t a, std::int32_t b, bool remainder) {
    if (b == 0) rt.fail("division by zero");
    // -2147483648 / -1 would be 2147483648, which has no int32 and is undefined in C++, so it
    // wraps to INT_MIN with remainder 0.
    if (a == INT_MIN && b == -1) return remainder ? 0 : INT_MIN; // the one quotient that overflows
    // C++ truncates toward zero and the remainder takes the dividend's sign: -7 / 2 is -3 and -7 %
    // 2 is -1.
    return remainder ? a % b : a / b;
}

std::int32_t shift(Runtime &rt, std::int32_t a, std::int32_t n, bool left) {
    // Shifting a 32-bit value by a negative count or by 32 or more is undefined in C++, so such
    // counts fail the script.
    if (n < 0 || n > 31) rt.fail("shift count " + std::to_string(n) + " is outside 0..31");
    // The left shift runs unsigned so bits pushed out are dropped (1 << 31 gives INT_MIN); the
    // right shift keeps the sign, so -8 >> 1 gives -4.
    return left ? wrap(std::uint32_t(a) << n) : a >> n;
}

std::int32_t arithmetic(Runtime &rt, const std::string &op, std::int32_t a, std::int32_t b) {
    auto ua = std::uint32_t(a), ub = std::uint32_t(b);
    // Only the first character is looked at: '<' stands for "<<" and default for ">>"; comparison
    // operators never arrive here because binary tests isComparison first.
    switch (op[0]) {
    case '+': return wrap(ua + ub);
    case '-': return wrap(ua - ub);
    case '*': return wrap(ua * ub);
    case '/': return divide(rt, a, b, false);
    case '%': return divide(rt, a, b, true);
    case '&': return a & b;
    case '|': return a | b;
    case '^': return a ^ b;
    case '<': return shift(rt, a, b, true);
    default: return shift(rt, a, b, false);
    }
}

bool isComparison(const std::string &op) {
    return op == "=" || op == "!=" || op == "<" || op == "<=" || op == ">" || op == ">=";
}

// Integers compare as signed numbers, texts byte by byte.
template <typename T> bool compare(const std::string &op, const T &a, const T &b) {
    if (op == "=") return a == b;
    if (op == "!=") return a != b;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    // Only ">=" is left, as isComparison let nothing else through.
    return a >= b;
}

Value comparison(Runtime &rt, const std::string &op, const Value &a, const Value &b) {
    // An integer is never turned into text for a comparison, so mixing the two is an error.
    if (a.isString != b.isString)
        rt.fail("'" + op + "' compares two integers or two texts, not " +
                (a.isString ? "a text with an integer" : "an integer with a text"));
    return intValue(a.isString ? compare(op, a.text, b.text) : compare(op, a.number, b.number));
}

// and / or look at their right side only when the left one leaves the answer open.
Value logical(Runtime &rt, const Expr &e) {
    bool left = isTrue(rt, evaluate(rt, e.args[0]));
    // For "or" a true left side settles the answer, for "and" a false one does; the right side is
    // then never evaluated, so its errors do not fire. The result is always 0 or 1.
    if (left == (e.text == "or")) return intValue(left);
    return intValue(isTrue(rt, evaluate(rt, e.args[1])));
}

Value binary(Runtime &rt, const Expr &e) {
    if (e.text == "and" || e.text == "or") return logical(rt, e);
    Value a = evaluate(rt, e.args[0]);
    Value b = evaluate(rt, e.args[1]);
    if (isComparison(e.text)) return comparison(rt, e.text, a, b);
    // With text on either side only + is allowed and the other side becomes text: "n" + 5 gives
    // "n5"; joinText refuses results over MaxTextBytes.
    if (a.isString || b.isString) {
        if (e.text != "+") rt.fail("'" + e.text + "' needs integers, not text");
        return textValue(joinText(rt, toText(a), toText(b)));
    }
    return intValue(arithmetic(rt, e.text, a.number, b.number));
}

Value unary(Runtime &rt, const Expr &e) {
    Value v = evaluate(rt, e.args[0]);
    if (e.text == "not") return intValue(!isTrue(rt, v));
    if (v.isString) rt.fail("'" + e.text + "' needs an integer, not text");
    // Negation wraps like abs: -(-2147483648) stays -2147483648.
    if (e.text == "-") return intValue(wrap(0u - std::uint32_t(v.number)));
    if (e.text == "~") return intValue(~v.number);
    // Any other operator, a leading +, leaves the integer unchanged.
    return v;
}

Value name(Runtime &rt, const std::string &n) {
    Value v;
    // System values are looked up first, then variables, then text arrays; a bare text array name
    // reads its element 0, and an empty text array fails as out of range.
    if (systemValue(rt, n, v)) return v;
    if (Variable *var = findVariable(rt, n)) return variableValue(rt, *var);
    if (findTextArray(rt, n)) return textValue(textElement(rt, n, {}));
    if (isBuiltinName(n)) rt.fail("'" + n + "' is a function and needs its arguments in parentheses");
    rt.fail("unknown variable '" + n + "'");
}

// Gives e.g. "index 5 outside a (3 elements)", or "element" when the count is 1.
std::string outsideMessage(std::int64_t i, const std::string &n, std::int64_t count) {
    return "index " + std::to_string(i) + " outside " + n + " (" + std::to_string(count) +
           (count == 1 ? " element)" : " elements)");
}

} // namespace

bool isTrue(Runtime &rt, const Value &v) {
    // Text is never true or false; a condition on text fails the script.
    if (v.isString) rt.fail("a condition needs an integer, not the text \"" + v.text + "\"");
    return v.number != 0;
}

std::string toText(const Value &v) { return v.isString ? v.text : std::to_string(v.number); }

Variable *findVariable(Runtime &rt, const std::string &n) {
    auto it = rt.vars.find(n);
    return it == rt.vars.end() ? nullptr : it->second.get();
}

Variable &requireVariable(Runtime &rt, const std::string &n) {
    if (Variable *v = findVariable(rt, n)) return *v;
    if (findTextArray(rt, n)) rt.fail("'" + n + "' is a text array; this needs an integer array or a byte buffer");
    rt.fail("unknown variable '" + n + "'");
}

Variable &defineVariable(Runtime &rt, const std::string &n, std::unique_ptr<Variable> v) {
    // A null pointer is how the new* makers report failed storage, so this is checked before the
    // name.
    if (!v) rt.fail("not enough memory for variable '" + n + "'");
    if (isReservedName(n)) rt.fail("'" + n + "' is a reserved name and cannot be a variable");
    // Removing a text array of the same name keeps each name either a variable or a text array,
    // never both; assigning the slot destroys any earlier variable of that name.
    rt.texts.erase(n);
    auto &slot = rt.vars[n];
    slot = std::move(v);
    return *slot;
}

std::vector<std::string> *findTextArray(Runtime &rt, const std::string &n) {
    auto it = rt.texts.find(n);
    return it == rt.texts.end() ? nullptr : &it->second;
}

std::vector<std::string> &defineTextArray(Runtime &rt, const std::string &n, std::int64_t count) {
    if (isReservedName(n)) rt.fail("'" + n + "' is a reserved name and cannot be a variable");
    if (count < 0 || count > MaxTextArray)
        rt.fail("a text array holds 0 to " + std::to_string(MaxTextArray) + " texts, not " + std::to_string(count));
    // The reverse of defineVariable: a variable of the same name is removed, and an existing text
    // array is emptied and resized to count.
    rt.vars.erase(n);
    std::vector<std::string> &texts = rt.texts[n];
    texts.assign(std::size_t(count), std::string());
    return texts;
}

std::string &textElement(Runtime &rt, const std::string &n, const std::vector<Expr> &index, bool grow) {
    // The name must already be a text array, since the result of findTextArray is used without a
    // null check.
    std::vector<std::string> &texts = *findTextArray(rt, n);
    if (index.size() > 1) rt.fail("'" + n + "' is a text array and takes one index");
    std::int64_t i = index.empty() ? 0 : evalInt(rt, index[0]);
    std::int64_t count = std::int64_t(texts.size());
    // With grow, an index just past the end appends an empty text: with three texts, index 3 makes
    // and returns a fourth, up to MaxTextArray.
    if (grow && i == count && count < MaxTextArray) return texts.emplace_back();
    if (i < 0 || i >= count) rt.fail(outsideMessage(i, n, count));
    return texts[std::size_t(i)];
}

std::string joinText(Runtime &rt, const std::string &a, const std::string &b) {
    // The size is checked before joining, so an over-long text is never built.
    checkTextSize(rt, a.size() + b.size());
    return a + b;
}

void checkTextSize(const Runtime &rt, std::size_t bytes) {
    if (bytes > MaxTextBytes)
        rt.fail("text too long: " + std::to_string(bytes) + " bytes (at most " + std::to_string(MaxTextBytes) + ")");
}

bool isIntVariable(const Variable &v) { return v.rec.type == HOST_TYPE_INT; }

std::int64_t elementCount(const Variable &v) {
    // A count below 1 counts as 1, and the result is capped at the whole ints storage holds: count
    // 10, count2 0 and size 24 give min(10, 6) = 6, so indexing never runs past the storage.
    std::int64_t declared = std::int64_t(v.rec.count < 1 ? 1 : v.rec.count) * (v.rec.count2 < 1 ? 1 : v.rec.count2);
    std::int64_t stored = v.rec.size / 4;
    return declared < stored ? declared : stored;
}

std::string variableText(const Variable &v) {
    const char *p = static_cast<const char *>(v.rec.data);
    if (!p || v.rec.size <= 0) return {};
    // The text ends at the first zero byte within size, or at size when there is none.
    return std::string(p, strnlen(p, std::size_t(v.rec.size)));
}

Value variableValue(Runtime &rt, const Variable &v) {
    if (!isIntVariable(v)) return textValue(variableText(v));
    // The bare value of an integer variable is its first element.
    if (elementCount(v) < 1) rt.fail("integer variable without elements");
    std::int32_t n = 0;
    std::memcpy(&n, v.rec.data, 4);
    return intValue(n);
}

std::int32_t &elementRef(Runtime &rt, const std::string &n, const std::vector<Expr> &index) {
    Variable &v = requireVariable(rt, n);
    if (!isIntVariable(v)) rt.fail("'" + n + "' is a byte buffer, not an integer array (read its bytes with peek)");
    if (index.size() > 2) rt.fail("'" + n + "' takes one or two indices");
    std::int64_t i = evalInt(rt, index[0]);
    std::int64_t flat = i;
    if (index.size() == 2) {
        std::int64_t j = evalInt(rt, index[1]);
        std::int64_t rows = v.rec.count2 < 1 ? 1 : v.rec.count2;
        // Each of two indices is checked against its own dimension, and they are then laid out
        // column by column: with count 4, (1, 2) is element 1 + 2 * 4 = 9.
        if (i < 0 || i >= v.rec.count || j < 0 || j >= rows)
            rt.fail("index (" + std::to_string(i) + ", " + std::to_string(j) + ") outside " + n + "(" +
                    std::to_string(v.rec.count) + ", " + std::to_string(rows) + ")");
        flat = i + j * v.rec.count;
    }
    std::int64_t count = elementCount(v);
    // A single index is checked only against the whole element count, so a(5) on a 4 by 3 array
    // reaches element 5.
    if (flat < 0 || flat >= count) rt.fail(outsideMessage(flat, n, count));
    return static_cast<std::int32_t *>(v.rec.data)[flat];
}

Value evaluate(Runtime &rt, const Expr &e) {
    switch (e.kind) {
    case Expr::Number: return intValue(e.number);
    case Expr::String: return textValue(e.text);
    case Expr::Name: return name(rt, e.text);
    case Expr::Unary: return unary(rt, e);
    case Expr::Binary: return binary(rt, e);
    case Expr::Element: {
        Value v;
        // A call to a built-in function comes first, then a text array element, and anything else
        // is an integer array element.
        if (callBuiltin(rt, e.text, e.args, v)) return v;
        if (findTextArray(rt, e.text)) return textValue(textElement(rt, e.text, e.args));
        return intValue(elementRef(rt, e.text, e.args));
    }
    case Expr::Empty: break;
    }
    // An Empty expression, where a value was left out, is an error wherever a value is needed.
    rt.fail("a value is missing");
}

std::int32_t evalInt(Runtime &rt, const Expr &e) {
    Value v = evaluate(rt, e);
    if (v.isString) rt.fail("an integer is needed here, not the text \"" + v.text + "\"");
    return v.number;
}

std::string evalText(Runtime &rt, const Expr &e) {
    Value v = evaluate(rt, e);
    if (!v.isString) rt.fail("text is needed here, not the integer " + std::to_string(v.number));
    return v.text;
}

} // namespace tsrun
