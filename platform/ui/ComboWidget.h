#pragma once
// The combo box widget of the combo controls: it can be made read-only (no typing, no list, no
// wheel or arrow keys), and it tells its control before the list drops down.
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <functional>

class ComboWidget : public QComboBox {
public:
    std::function<void()> BeforePopup;

    void SetReadOnly(bool readOnly) {
        readOnly_ = readOnly;
        if (lineEdit()) {
            lineEdit()->setReadOnly(readOnly);
        }
    }
    bool IsReadOnly() const { return readOnly_; }

    void showPopup() override {
        if (readOnly_) {
            return;
        }
        if (BeforePopup) {
            BeforePopup();
        }
        QComboBox::showPopup();
    }

protected:
    void wheelEvent(QWheelEvent* e) override {
        if (readOnly_) {
            e->ignore();
            return;
        }
        QComboBox::wheelEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (readOnly_) {
            switch (e->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
            case Qt::Key_F4:
            case Qt::Key_Space:
                e->ignore();
                return;
            default:
                break;
            }
        }
        QComboBox::keyPressEvent(e);
    }

private:
    bool readOnly_ = false;
};
