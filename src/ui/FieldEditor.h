#pragma once
// The masked single-line field editor. It edits in place at the cursor and
// returns the exit key: 13 Enter, 9 Tab, 27 ESC, 72 Up (and Shift+Tab),
// 73 PgUp, 80 Down, 81 PgDn, 63 F5, 68 F10.
#include <string>

namespace burolink {

struct App;

enum class LetterCase { asTyped, upper, lower };
// Which keys may leave the field, and how typed letters are stored.
struct EditOptions {
  LetterCase letterCase = LetterCase::upper;
  bool allowUp = true;  // Up, and Shift+Tab when Tab is allowed
  bool allowPageUp = true;
  bool allowDown = true;
  bool allowPageDown = true;
  bool allowEnter = true;
  bool allowTab = true;
  bool allowEscape = true;
};
int editField(App& app, std::string& value, const std::string& mask, const EditOptions& options);
int editFieldPlain(App& app, std::string& value, const std::string& mask);
int editFieldFiltered(App& app, std::string& value, const std::string& mask);
// editFieldPlain whose display shows every character but trailing blanks as
// an asterisk, while the value keeps the real characters (the passwords).
int editFieldSecret(App& app, std::string& value, const std::string& mask);

// The data positions of a mask: how many characters its field holds.
int maskWidth(const std::string& mask);
enum class TypedEntry { taken, tooLong, notTaken };
// What editFieldFiltered leaves in `value` when it is offered `offered` and
// `typed` is typed over it key by key from the first position, then the
// field is left: upper case, the picture's filter, only letters, digits and
// blanks kept. `typed` may be the text as the field shows it (the picture's
// literals in their places) or the data alone. tooLong: more characters
// than the field holds; notTaken: a character the field would not take (a
// letter in a number, a control character, one outside ASCII); `value` is
// then left as it was.
TypedEntry typeIntoFiltered(const std::string& typed, const std::string& mask,
                            const std::string& offered, std::string& value);

std::string mergeMask(const std::string& data, const std::string& mask);
std::string removeChar(const std::string& text, char ch);
std::string keepAlphanumeric(const std::string& text);
// The asterisk echo of a password: one asterisk per character after cutting
// at the first NUL and removing trailing blanks, blanks to the width.
std::string passwordEcho(const std::string& stored, int width);

}  // namespace burolink
