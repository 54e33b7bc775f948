/*
 * Reads and writes an object's Qt properties by name and calls its methods by name. The property
 * functions share one path: findProperty looks the name up in the meta-object, the value travels
 * in a QVariant whose type decides the conversion, and a misfit ends in an EPropertyError.
 * MethodAddress does the lookup for methods and returns a TMethod, which keeps the object pointer
 * and the method index without owning the object. Its call operators go through checkedMethod
 * before they enter the object.
 */
#include "platform/ui/TypInfo.h"

#include "platform/text/Gbk.h"

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>

namespace {
std::string className(const QObject* object) {
    return object->metaObject()->className();
}

// Inherited properties are searched too, base classes first, and the first match wins. A null
// object and a missing name both throw, so callers use the object and the result without tests of
// their own.
QMetaProperty findProperty(const QObject* object, const std::string& name) {
    if (!object) {
        throw EPropertyError(gbk::fromUtf8("读取属性“") + name +
                             gbk::fromUtf8("”时没有对象。请把这条信息告诉管理员。"));
    }
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (gbk::equalsIgnoreAsciiCase(p.name(), name)) {
            return p;
        }
    }
    throw EPropertyError(className(object) + gbk::fromUtf8(" 没有属性“") + name +
                         gbk::fromUtf8("”。请把这条信息告诉管理员。"));
}

void write(QObject* object, const QMetaProperty& p, const QVariant& value) {
    if (!p.isWritable()) {
        throw EPropertyError(className(object) + gbk::fromUtf8(" 的属性“") + p.name() +
                             gbk::fromUtf8("”只读。请把这条信息告诉管理员。"));
    }
    if (!p.write(object, value)) {
        throw EPropertyError(className(object) + gbk::fromUtf8(" 的属性“") + p.name() +
                             gbk::fromUtf8("”不接受这种值。请把这条信息告诉管理员。"));
    }
}

[[noreturn]] void wrongKind(const QObject* object, const QMetaProperty& p, const char* kind) {
    throw EPropertyError(className(object) + gbk::fromUtf8(" 的属性“") + p.name() +
                         gbk::fromUtf8("”不是 ") + kind +
                         gbk::fromUtf8(" 属性。请把这条信息告诉管理员。"));
}
} // namespace

bool IsPublishedProp(const QObject* object, const std::string& name) {
    try {
        // No value is read. A null object counts as lacking the property, since findProperty
        // throws the same exception for it.
        findProperty(object, name);
        return true;
    } catch (const EPropertyError&) {
        return false;
    }
}

std::int64_t GetOrdProp(const QObject* object, const std::string& name) {
    const QMetaProperty p = findProperty(object, name);
    const QVariant v = p.read(object);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return v.toLongLong();
    default:
        // An enumeration has a meta-type id of its own and matches no case above, so the property
        // itself is asked.
        if (p.isEnumType()) {
            return v.toLongLong();
        }
        wrongKind(object, p, "an ordinal");
    }
}

void SetOrdProp(QObject* object, const std::string& name, std::int64_t value) {
    const QMetaProperty p = findProperty(object, name);
    // The number starts as a 64-bit integer and is converted in place to the property's type. A
    // boolean is handled apart: 0 gives false, any other number (2 or -1, say) gives true.
    QVariant v = QVariant::fromValue(static_cast<qlonglong>(value));
    if (p.metaType().id() == QMetaType::Bool) {
        v = QVariant(value != 0);
    } else if (!v.convert(p.metaType())) {
        wrongKind(object, p, "an ordinal");
    }
    write(object, p, v);
}

std::string GetStrProp(const QObject* object, const std::string& name) {
    const QMetaProperty p = findProperty(object, name);
    const QVariant v = p.read(object);
    if (v.metaType() == QMetaType::fromType<std::string>()) {
        return v.value<std::string>();
    }
    if (v.metaType().id() == QMetaType::QByteArray) {
        return v.toByteArray().toStdString();
    }
    if (v.metaType().id() == QMetaType::QString) {
        return gbk::fromQString(v.toString());
    }
    wrongKind(object, p, "a string");
}

void SetStrProp(QObject* object, const std::string& name, const std::string& value) {
    const QMetaProperty p = findProperty(object, name);
    // The declared type chooses the conversion, so the property's getter is not run before the
    // write.
    if (p.metaType() == QMetaType::fromType<std::string>()) {
        write(object, p, QVariant::fromValue(value));
    } else if (p.metaType().id() == QMetaType::QByteArray) {
        write(object, p, QVariant(QByteArray::fromStdString(value)));
    } else if (p.metaType().id() == QMetaType::QString) {
        write(object, p, QVariant(gbk::toQString(value)));
    } else {
        wrongKind(object, p, "a string");
    }
}

double GetFloatProp(const QObject* object, const std::string& name) {
    const QMetaProperty p = findProperty(object, name);
    const QVariant v = p.read(object);
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toDouble();
    default:
        wrongKind(object, p, "a floating-point");
    }
}

void SetFloatProp(QObject* object, const std::string& name, double value) {
    const QMetaProperty p = findProperty(object, name);
    QVariant v(value);
    if (!v.convert(p.metaType())) {
        wrongKind(object, p, "a floating-point");
    }
    write(object, p, v);
}

QObject* GetObjectProp(const QObject* object, const std::string& name) {
    const QMetaProperty p = findProperty(object, name);
    const QVariant v = p.read(object);
    // The flag is set for a pointer to any class derived from QObject, not just for QObject*
    // itself. A null pointer passes and comes back as null.
    if (!(v.metaType().flags() & QMetaType::PointerToQObject)) {
        wrongKind(object, p, "an object");
    }
    return v.value<QObject*>();
}

TMethod MethodAddress(QObject* object, const std::string& name) {
    if (!object) {
        return {};
    }
    const QMetaObject* meta = object->metaObject();
    // Inherited methods have the lower indexes, so the backward search finds a method that a
    // derived class declares again before the base one. Signals are passed over. A null object
    // gives an unassigned TMethod, where the property functions throw.
    for (int i = meta->methodCount() - 1; i >= 0; --i) {
        const QMetaMethod m = meta->method(i);
        if ((m.methodType() == QMetaMethod::Method || m.methodType() == QMetaMethod::Slot) &&
            gbk::equalsIgnoreAsciiCase(m.name().constData(), name)) {
            return TMethod(object, i);
        }
    }
    return {};
}

namespace {
// The meta-call does not check the argument array, so both call operators come here first. The
// parameters argument is the number they will pass; a method taking more would read past the
// array.
QMetaMethod checkedMethod(QObject* data, int index, int parameters) {
    if (!data || index < 0) {
        throw Exception(gbk::fromUtf8("调用了未指定的方法。请把这条信息告诉管理员。"));
    }
    const QMetaMethod m = data->metaObject()->method(index);
    if (m.parameterCount() != parameters) {
        throw Exception(std::string(data->metaObject()->className()) + gbk::fromUtf8(" 的方法 ") +
                        m.name().toStdString() + gbk::fromUtf8(" 需要 ") +
                        std::to_string(m.parameterCount()) +
                        gbk::fromUtf8(" 个参数。请把这条信息告诉管理员。"));
    }
    return m;
}
} // namespace

// The call goes through the object's own meta-call (code generated for its class), so an error
// thrown by the method travels to the caller through our code only.
void TMethod::operator()() const {
    checkedMethod(data_, index_, 0);
    // Entry 0 is the place for a return value; null there drops it.
    void* args[] = {nullptr};
    data_->qt_metacall(QMetaObject::InvokeMetaMethod, index_, args);
}

void TMethod::operator()(QObject* argument) const {
    const QMetaMethod m = checkedMethod(data_, index_, 1);
    const QMetaType type = m.parameterMetaType(0);
    if (!(type.flags() & QMetaType::PointerToQObject)) {
        throw Exception(gbk::fromUtf8("方法 ") + m.name().toStdString() +
                        gbk::fromUtf8(" 不接受对象参数。请把这条信息告诉管理员。"));
    }
    // A null argument skips the class test, as does a parameter type without a known meta-object.
    // Otherwise the class must match or derive: a method taking QWidget* accepts a QPushButton but
    // not a plain QObject.
    if (argument && type.metaObject() && !argument->metaObject()->inherits(type.metaObject())) {
        throw Exception(gbk::fromUtf8("方法 ") + m.name().toStdString() + gbk::fromUtf8(" 需要 ") +
                        type.metaObject()->className() + gbk::fromUtf8("，不接受 ") +
                        argument->metaObject()->className() +
                        gbk::fromUtf8("。请把这条信息告诉管理员。"));
    }
    // The parameter's pointer type: the object pointer cast down along the single inheritance.
    void* pointer = argument;
    // Generated code reads an argument through a pointer to it, so entry 1 holds the address of
    // the local pointer, not the object's address.
    void* args[] = {nullptr, &pointer};
    data_->qt_metacall(QMetaObject::InvokeMetaMethod, index_, args);
}
