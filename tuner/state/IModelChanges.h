#pragma once

// What a part below the windows says after it changed the tuner state. It only announces; the
// main window's flow redraws what depends on it, once.
class IModelChanges {
public:
    virtual ~IModelChanges() = default;
    // The firmware model, the points as a whole or the current session changed: the grid, its
    // headers, the window's caption, the status panels and "Текущая точка" follow.
    virtual void ModelChanged() = 0;
    // One point's learning changed.
    virtual void PointChanged(int RtNum) = 0;
};
