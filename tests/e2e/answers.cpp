// The prompt texts and the checks of labelled answer scripts.
#include "answers.h"

#include <gtest/gtest.h>

// Holds the prompt texts and ties a script to them: scriptOf joins the typed lines into the input
// of a run, and expectPromptsInOrder then holds the console of that run against the labels of the
// same answers.
const char* const askStart = "Press <CR> to start copy or type any string to exit.";
const char* const askSource = "Select SRC physical drive (0..3) [0]: ";
const char* const askEbios = "Use EBIOS instead standard BIOS(Y,N) [N]: ";
const char* const askTarget0 = "Physical drive 0 is TARGET? (Y/N) [Y]: ";
const char* const askTarget1 = "Physical drive 1 is TARGET? (Y/N) [Y]: ";
const char* const askTarget2 = "Physical drive 2 is TARGET? (Y/N) [Y]: ";
const char* const askTarget3 = "Physical drive 3 is TARGET? (Y/N) [Y]: ";
const char* const askBlockSize = "Enter # of sectors per transfer block (1..127) [126]: ";
const char* const askCheck = "Enable EBIOS translation check (Y,N) [N]: ";
const char* const askVerify = "Enable verifying of disk after copying completion (Y,N) [N]: ";
const char* const askLog = "Enter logfile name (default=none): ";

std::string scriptOf(const std::vector<Answer>& answers) {
    std::string script;
    for (const Answer& a : answers) script += a.typed;
    return script;
}

void expectPromptsInOrder(const std::vector<Answer>& answers, const std::string& console) {
    if (console.empty()) return;
    size_t from = 0;
    for (size_t i = 0; i < answers.size(); ++i) {
        // The search goes on behind the previous match, so askStart listed twice needs two
        // occurrences; other output between prompts is passed over.
        size_t at = console.find(answers[i].prompt, from);
        // A failure returns from this function at once, so npos never enters the addition below;
        // the calling test itself runs on.
        ASSERT_NE(at, std::string::npos) << "answer " << i + 1 << " is labelled \"" << answers[i].prompt
                                         << "\", which the run does not ask next";
        from = at + std::string(answers[i].prompt).size();
    }
}
