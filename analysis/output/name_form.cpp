#include "output/name_form.h"

#include <utility>

namespace {

int addState(NameForm& f) {
    f.edges.emplace_back();
    return static_cast<int>(f.edges.size()) - 1;
}

void addChars(NameForm& f, const std::bitset<256>& chars) {
    const int to = addState(f);
    f.edges[static_cast<size_t>(f.end)].push_back(NameForm::Edge{to, false, chars});
    f.end = to;
}

void addFree(NameForm& f, int from, int to) {
    f.edges[static_cast<size_t>(from)].push_back(NameForm::Edge{to, true, {}});
}

std::bitset<256> digitsFrom(char first) {
    std::bitset<256> set;
    for (char c = first; c <= '9'; ++c) set.set(static_cast<unsigned char>(c));
    return set;
}

std::bitset<256> single(char c) {
    std::bitset<256> set;
    set.set(static_cast<unsigned char>(c));
    return set;
}

// The states reached from `state` by free edges, state itself included.
void closure(const NameForm& f, int state, std::vector<int>& out) {
    out.assign(1, state);
    std::vector<char> seen(f.edges.size(), 0);
    seen[static_cast<size_t>(state)] = 1;
    for (size_t i = 0; i < out.size(); ++i)
        for (const NameForm::Edge& e : f.edges[static_cast<size_t>(out[i])])
            if (e.free && !seen[static_cast<size_t>(e.to)]) {
                seen[static_cast<size_t>(e.to)] = 1;
                out.push_back(e.to);
            }
}

}  // namespace

NameForm startForm() {
    NameForm f;
    f.edges.emplace_back();
    return f;
}

void addLiteral(NameForm& f, const std::string& text) {
    for (const char c : text) addChars(f, single(c));
}

void addInteger(NameForm& f, bool withSign) {
    if (withSign) addOptional(f, "-");
    const int from = f.end, join = addState(f);
    addChars(f, single('0'));
    addFree(f, f.end, join);
    f.end = from;
    addChars(f, digitsFrom('1'));
    const int loop = f.end;
    f.edges[static_cast<size_t>(loop)].push_back(NameForm::Edge{loop, false, digitsFrom('0')});
    addFree(f, loop, join);
    f.end = join;
}

void addOptional(NameForm& f, const std::string& text) {
    const int from = f.end;
    addLiteral(f, text);
    addFree(f, from, f.end);
}

void addOptionalPart(NameForm& f, void (*part)(NameForm&)) {
    const int from = f.end;
    part(f);
    addFree(f, from, f.end);
}

void finishForm(NameForm& f) { f.accept = f.end; }

NameForm nameForm(const std::string& name) {
    NameForm f = startForm();
    addLiteral(f, name);
    finishForm(f);
    return f;
}

bool formsMeet(const NameForm& a, const NameForm& b) {
    // Search over pairs of states, one of each form, reached by one name.
    const size_t width = b.edges.size();
    std::vector<char> seen(a.edges.size() * width, 0);
    std::vector<std::pair<int, int>> todo = {{0, 0}};
    seen[0] = 1;
    std::vector<int> ca, cb;
    auto visit = [&](int x, int y) {
        char& s = seen[static_cast<size_t>(x) * width + static_cast<size_t>(y)];
        if (!s) {
            s = 1;
            todo.emplace_back(x, y);
        }
    };
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        if (x == a.accept && y == b.accept) return true;
        closure(a, x, ca);
        closure(b, y, cb);
        for (const int p : ca)
            for (const int q : cb) {
                if (p == a.accept && q == b.accept) return true;
                visit(p, q);
                for (const NameForm::Edge& e : a.edges[static_cast<size_t>(p)]) {
                    if (e.free) continue;
                    for (const NameForm::Edge& g : b.edges[static_cast<size_t>(q)])
                        if (!g.free && (e.chars & g.chars).any()) visit(e.to, g.to);
                }
            }
    }
    return false;
}
