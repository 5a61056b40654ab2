#pragma once

#include <QPixmap>

// The two status pictures of the learning panel, drawn in code: 0 a condition not met (a red
// cross), 1 a condition met (a green tick). 32 by 32 on a transparent background.
QPixmap StatusPicture(int Index);
