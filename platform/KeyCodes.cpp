/*
 * Translates a Qt key number in three steps: letters and digits by identity, function keys by
 * offset, the rest by a linear search of a fixed table.
 */
#include "KeyCodes.h"

#include <Qt>
#include <array>
#include <utility>

namespace {

// The row count is part of the type, so adding a row means raising it too.
constexpr std::array<std::pair<int, int>, 21> keyTable{{
    {Qt::Key_Return, vkReturn}, {Qt::Key_Enter, vkReturn}, {Qt::Key_Space, vkSpace},
    {Qt::Key_Left, vkLeft},     {Qt::Key_Up, vkUp},        {Qt::Key_Right, vkRight},
    {Qt::Key_Down, vkDown},     {Qt::Key_Backspace, 8},    {Qt::Key_Tab, 9},
    {Qt::Key_Shift, 16},        {Qt::Key_Control, 17},     {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},        {Qt::Key_Escape, 27},      {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},     {Qt::Key_End, 35},         {Qt::Key_Home, 36},
    {Qt::Key_Insert, 45},       {Qt::Key_Delete, 46},      {Qt::Key_Menu, 93},
}};

} // namespace

int VirtualKeyFromQt(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return qtKey;
    // Qt numbers these keys consecutively: F5 gives 112 + 4 = 116.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    for (const auto& [qt, vk] : keyTable)
        if (qt == qtKey)
            return vk;
    return vkNone;
}
