#pragma once
// The bare X server under the name the package test knows it by.

#include "XvfbServer.h"

using XSession = XvfbServer;
