#pragma once
// The game speaks virtual-key codes; this maps the toolkit's keys onto them.

enum VirtualKey : int {
    vkNone = 0,
    vkReturn = 13,
    vkSpace = 32,
    vkLeft = 37,
    vkUp = 38,
    vkRight = 39,
    vkDown = 40,
};

// The virtual-key code of a Qt key (Qt::Key). Letters and digits keep their codes,
// function keys and a few others map to theirs, and anything else becomes vkNone, so that
// no other key can pass for one of the game's keys.
[[nodiscard]] int VirtualKeyFromQt(int qtKey);
