// The dialog engine without a window: dialog units, tab order and focus, one-line
// scrolling, multi-line editing with wrap and scroll bar, buttons, and the font.
#include <gtest/gtest.h>

#include <set>

#include "sys/dialog_font.h"
#include "sys/dialog_model.h"

namespace {

const DialogControlTemplate kControls[] = {
    {kDialogNoId, DialogControlKind::kStatic, "Label:", 4, 8, 40, 8},
    {10, DialogControlKind::kEdit, "abc", 48, 8, 40, 14},
    {11, DialogControlKind::kMultiLineEdit, "", 4, 30, 60, 40},
    {12, DialogControlKind::kPushButton, "OK", 4, 80, 40, 14},
    {13, DialogControlKind::kPushButton, "Other", 50, 80, 40, 14},
};
const DialogTemplate kTemplate{"Test", 200, 120, kControls, 5};

DialogModel Model() {
    DialogModel m;
    DialogLayout(m, kTemplate);
    return m;
}

DialogControl& Item(DialogModel& m, int32_t id) { return m.controls[DialogFind(m, id)]; }

void TypeText(DialogModel& m, const std::string& s) {
    for (char c : s) DialogTextInput(m, std::string(1, c));
}

TEST(FeedbackDialogModel, DialogUnitsFollowTheFontsAverageWidthAndHeight) {
    DialogModel m = Model();
    // A horizontal unit is a quarter of 6 pixels, a vertical one an eighth of 13.
    EXPECT_EQ(m.width, 300);
    EXPECT_EQ(m.height, 195);
    const DialogRect& label = m.controls[0].rect;
    EXPECT_EQ(label.x, 6);
    EXPECT_EQ(label.y, 13);
    EXPECT_EQ(label.w, 60);
    EXPECT_EQ(label.h, 13);
    // The feedback form's 311 x 213 units.
    EXPECT_EQ(DialogUnitsToX(311), 467);
    EXPECT_EQ(DialogUnitsToY(213), 346);
}

TEST(FeedbackDialogModel, TabWalksEditsAndButtonsBothWaysSkippingHiddenOnes) {
    DialogModel m = Model();
    DialogSetFocus(m, DialogFind(m, 10), true);
    EXPECT_EQ(Item(m, 10).anchor, 0u);  // keyboard focus selects the whole text
    EXPECT_EQ(Item(m, 10).caret, 3u);
    std::vector<int32_t> order;
    for (int i = 0; i < 4; ++i) {
        DialogKeyPress(m, DialogKey::kTab, false);
        order.push_back(m.controls[m.focus].id);
    }
    EXPECT_EQ(order, (std::vector<int32_t>{11, 12, 13, 10}));
    DialogShow(m, DialogFind(m, 11), false);
    DialogKeyPress(m, DialogKey::kTab, true);
    EXPECT_EQ(m.controls[m.focus].id, 13);
    DialogKeyPress(m, DialogKey::kTab, false);
    DialogKeyPress(m, DialogKey::kTab, false);
    EXPECT_EQ(m.controls[m.focus].id, 12);  // 11 is hidden
    // Hiding the focused control moves the focus on.
    DialogShow(m, DialogFind(m, 12), false);
    EXPECT_EQ(m.controls[m.focus].id, 13);
}

TEST(FeedbackDialogModel, OneLineEditScrollsHorizontallyWithTheCaret) {
    DialogModel m = Model();
    DialogControl& e = Item(m, 10);
    DialogSetFocus(m, DialogFind(m, 10), true);
    const size_t columns = static_cast<size_t>(EditTextArea(e).w / kDialogFontAdvance);
    ASSERT_GT(columns, 3u);
    TypeText(m, std::string(columns + 5, 'x'));  // replaces the selected "abc"
    EXPECT_EQ(e.text, std::string(columns + 5, 'x'));
    EXPECT_EQ(e.scroll_x, 6u);
    DialogKeyPress(m, DialogKey::kHome, false);
    EXPECT_EQ(e.scroll_x, 0u);
    DialogKeyPress(m, DialogKey::kEnd, false);
    EXPECT_EQ(e.caret, columns + 5);
    DialogTextInput(m, "\n\t");  // control characters are not text
    EXPECT_EQ(e.text.size(), columns + 5);
    EditSetText(e, "one\r\ntwo");  // a one-line field drops line breaks
    EXPECT_EQ(EditGetText(e), "onetwo");
    // Enter in a one-line field is the dialog's OK command (no default button here).
    EXPECT_EQ(DialogKeyPress(m, DialogKey::kEnter, false), kDialogIdOk);
    EXPECT_EQ(DialogKeyPress(m, DialogKey::kEscape, false), kDialogIdCancel);
}

TEST(FeedbackDialogModel, MultiLineEditBreaksLinesWrapsWordsAndScrolls) {
    DialogModel m = Model();
    DialogControl& e = Item(m, 11);
    DialogSetFocus(m, DialogFind(m, 11), true);
    const size_t columns = static_cast<size_t>(EditTextArea(e).w / kDialogFontAdvance);
    const size_t shown = EditVisibleLines(e);
    ASSERT_GE(shown, 2u);
    TypeText(m, "ab");
    EXPECT_FALSE(DialogKeyPress(m, DialogKey::kEnter, false).has_value());  // a new line, no command
    TypeText(m, "cd");
    EXPECT_EQ(EditGetText(e), "ab\r\ncd");
    DialogKeyPress(m, DialogKey::kUp, false);
    EXPECT_EQ(e.caret, 2u);  // column 2 of the line above
    DialogKeyPress(m, DialogKey::kBackspace, false);
    DialogKeyPress(m, DialogKey::kBackspace, false);
    DialogKeyPress(m, DialogKey::kBackspace, false);  // nothing left to the left
    EXPECT_EQ(EditGetText(e), "\r\ncd");
    // Words wrap at the field's width.
    EditSetText(e, std::string(columns - 2, 'w') + " next");
    const std::vector<DialogLine> lines = EditLines(e);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0].hard_end);
    EXPECT_EQ(lines[1].start, columns - 1);
    // Many lines: the caret's line stays in view, the wheel and the scroll bar scroll.
    std::string many;
    for (int i = 0; i < 20; ++i) many += "line\n";
    EditSetText(e, many);
    DialogSetFocus(m, DialogFind(m, 11), false);
    DialogKeyPress(m, DialogKey::kPageDown, false);
    DialogKeyPress(m, DialogKey::kPageDown, false);
    EXPECT_EQ(EditCaretLine(EditLines(e), e.caret), 2 * shown);
    EXPECT_EQ(e.scroll_line, 2 * shown - shown + 1);
    const DialogRect bar = EditScrollBar(e);
    DialogMouseDown(m, bar.x + 2, bar.y + 2);  // the up arrow
    DialogMouseUp(m, bar.x + 2, bar.y + 2);
    EXPECT_EQ(e.scroll_line, shown);
    DialogWheel(m, e.rect.x + 5, e.rect.y + 5, 100);
    EXPECT_EQ(e.scroll_line, 0u);
    DialogWheel(m, e.rect.x + 5, e.rect.y + 5, -100);
    EXPECT_EQ(e.scroll_line, 21 - shown);  // 21 lines, the last one empty
}

TEST(FeedbackDialogModel, ButtonsCommandOnReleaseInsideOrFromTheKeyboard) {
    DialogModel m = Model();
    const DialogRect ok = Item(m, 12).rect, other = Item(m, 13).rect;
    EXPECT_FALSE(DialogMouseDown(m, ok.x + 2, ok.y + 2).has_value());
    EXPECT_EQ(m.controls[m.focus].id, 12);
    EXPECT_EQ(DialogMouseUp(m, ok.x + 3, ok.y + 3), 12);
    DialogMouseDown(m, ok.x + 2, ok.y + 2);
    EXPECT_FALSE(DialogMouseUp(m, other.x + 2, other.y + 2).has_value());  // released elsewhere
    EXPECT_EQ(DialogKeyPress(m, DialogKey::kSpace, false), 12);
    DialogKeyPress(m, DialogKey::kTab, false);
    EXPECT_EQ(DialogKeyPress(m, DialogKey::kEnter, false), 13);
    DialogShow(m, DialogFind(m, 13), false);
    EXPECT_FALSE(DialogMouseUp(m, other.x + 2, other.y + 2).has_value());
    // A click in an edit puts the caret at the nearest character boundary.
    DialogControl& e = Item(m, 10);
    const DialogRect area = EditTextArea(e);
    DialogMouseDown(m, area.x + kDialogFontAdvance * 2 + 1, area.y + 3);
    EXPECT_EQ(m.controls[m.focus].id, 10);
    EXPECT_EQ(e.caret, 2u);
    EXPECT_EQ(e.anchor, 2u);
}

TEST(FeedbackDialogModel, SelectionIsReplacedAndTheEditLimitHolds) {
    DialogModel m = Model();
    DialogControl& e = Item(m, 10);
    DialogSetFocus(m, DialogFind(m, 10), false);
    e.caret = e.anchor = 1;
    DialogKeyPress(m, DialogKey::kRight, true);
    EXPECT_EQ(EditSelection(e), "b");
    DialogTextInput(m, "\xE9");  // Latin-1 e-acute
    EXPECT_EQ(e.text, "a\xE9" "c");
    DialogKeyPress(m, DialogKey::kSelectAll, false);
    DialogKeyPress(m, DialogKey::kDelete, false);
    EXPECT_EQ(e.text, "");
    EditReplaceSelection(e, std::string(kDialogEditLimit + 10, 'z'));
    EXPECT_EQ(e.text.size(), kDialogEditLimit);
    DialogTextInput(m, "q");
    EXPECT_EQ(e.text.size(), kDialogEditLimit);
}

TEST(FeedbackDialogModel, EveryLatin1CharacterHasItsOwnGlyph) {
    uint8_t box[kDialogGlyphCellRows];
    DialogGlyphRows(0x01, box);
    std::set<std::vector<uint8_t>> seen;
    for (int code = 0x21; code <= 0xFF; ++code) {
        if (code >= 0x7F && code <= 0xA0) continue;
        if (code == 0xAD) continue;  // the soft hyphen looks like a short hyphen by design
        uint8_t rows[kDialogGlyphCellRows];
        DialogGlyphRows(static_cast<uint8_t>(code), rows);
        std::vector<uint8_t> glyph(rows, rows + kDialogGlyphCellRows);
        EXPECT_NE(glyph, std::vector<uint8_t>(box, box + kDialogGlyphCellRows)) << std::hex << code;
        EXPECT_TRUE(seen.insert(glyph).second) << "glyph of 0x" << std::hex << code << " repeats another";
    }
    uint8_t space[kDialogGlyphCellRows];
    DialogGlyphRows(' ', space);
    for (uint8_t r : space) EXPECT_EQ(r, 0);
}

}  // namespace
