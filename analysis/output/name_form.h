// The names that a family of files can take (a frame file per step, a dump
// per frame), as a small automaton over the characters of a file name, so
// that two families, or a family and one name, can be tested for a name in
// common.
#pragma once

#include <bitset>
#include <string>
#include <vector>

struct NameForm {
    struct Edge {
        int to;
        bool free;                  // taken without a character
        std::bitset<256> chars;     // otherwise: the characters it takes
    };
    std::vector<std::vector<Edge>> edges;  // per state; state 0 starts
    int end = 0;                           // where the name built so far ends
    int accept = -1;                       // set by finishForm
};

// A form that takes the empty name, to be extended at its end.
NameForm startForm();
// Extends the form by the characters of text.
void addLiteral(NameForm& form, const std::string& text);
// By a decimal integer as std::to_string writes it (no leading zeros), with
// a minus sign allowed when signed; "0", or digits from 1 to 9 first.
void addInteger(NameForm& form, bool withSign);
// By text, or by nothing.
void addOptional(NameForm& form, const std::string& text);
// By an optional part built by part (a function of the form that extends it).
void addOptionalPart(NameForm& form, void (*part)(NameForm&));
// The form is complete: its names are those that end where it ends now.
void finishForm(NameForm& form);

// The form of one name.
NameForm nameForm(const std::string& name);

// Whether some name is taken by both forms.
bool formsMeet(const NameForm& a, const NameForm& b);
