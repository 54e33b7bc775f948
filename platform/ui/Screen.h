#pragma once
// The screen object: the cursor shown everywhere, the active form and control, the list of forms,
// and the global Screen that the module takes over from its host.
#include "platform/ui/Forms.h"

#include <QCursor>
#include <QMap>

// The screen object in use; like Application, set by the first TScreen made.
extern TScreen* Screen;

// Cursor numbers; hosts register their own (such as 102) with RegisterCursor.
constexpr int crDefault = 0;
constexpr int crArrow = -2;
constexpr int crCross = -3;
constexpr int crIBeam = -4;
constexpr int crHourGlass = -11;
constexpr int crSQLWait = -17;
constexpr int crHandPoint = -21;

class TScreen : public TComponent {
    Q_OBJECT
public:
    explicit TScreen(TComponent* owner = nullptr);
    ~TScreen() override;

    int Cursor() const { return cursor_; }
    // crDefault gives the widgets their own cursors back; any other shows that cursor
    // everywhere (an unregistered number shows the arrow).
    void SetCursor(int cursor);
    void RegisterCursor(int id, const QCursor& shape);
    bool HasCursor(int id) const;

    // The active form: the active MDI child of an active frame, or the active window's form.
    TForm* ActiveForm() const;
    // The control that has the focus; nullptr.
    TControl* ActiveControl() const;
    int FormCount() const;
    TForm* Forms(int index) const; // Exception on a bad index

private:
    int cursor_ = crDefault;
    bool overridden_ = false;
    QMap<int, QCursor> cursors_;
};
