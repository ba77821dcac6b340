// The common controls' start-up: Qt's widgets need none, so it does nothing.
#pragma once

void InitCommonControls();
