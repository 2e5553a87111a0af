// Scripts of answers for whole runs: one answer an entry, labelled with the
// prompt it answers, so that a reader need not count prompts.
#pragma once

#include <string>
#include <vector>

// The prompts, each the whole text it is written with.
extern const char* const askStart;  // both confirmations
extern const char* const askSource;
extern const char* const askEbios;
extern const char* const askTarget0;
extern const char* const askTarget1;
extern const char* const askTarget2;
extern const char* const askTarget3;
extern const char* const askBlockSize;
extern const char* const askCheck;
extern const char* const askVerify;
extern const char* const askLog;

// One line of a script: the prompt it answers and what is typed, its line end
// included ("\n", "\r\n", or none for input that ends there).
struct Answer {
    const char* prompt;
    std::string typed;
};

// The bytes standard input is given: the typed lines, one after the other.
std::string scriptOf(const std::vector<Answer>& answers);
// Each answer's prompt stands in the console, in the order of the answers, so a
// label cannot name another prompt than the one its line answers. A console
// without any output holds no prompt and nothing was read: it passes.
void expectPromptsInOrder(const std::vector<Answer>& answers, const std::string& console);
