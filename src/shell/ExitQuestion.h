#pragma once

namespace burolink {

struct App;

// 1 to end the program, 0 for Enter on another answer, -2 for any other key.
int confirmExit(App& app);

}  // namespace burolink
