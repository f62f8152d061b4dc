#pragma once

namespace burolink {

struct App;

// How the question was left: Y and Enter ends the program, Enter on another
// answer stays, and any other key leaves the question unanswered.
enum class ExitAnswer { end, stay, otherKey };
ExitAnswer confirmExit(App& app);

}  // namespace burolink
