#include "app/widgets/fieldlink.h"

#include "app/widgets/messages.h"

namespace wexa {

FieldLink::FieldLink(QObject *parent) : QObject(parent) {}

void FieldLink::setDataSource(DataSource *source)
{
    links_.clear();
    source_ = source;
    if (source) {
        links_.push_back(source->dataChanged.subscribe([this](Field *f) {
            if (writing_)
                return;
            if (!f || f->name().compare(fieldName_, Qt::CaseInsensitive) == 0)
                read();
        }));
        links_.push_back(source->stateChanged.subscribe([this](DatasetState) {
            if (dataset() && !dataset()->isEditing())
                modified_ = false;
            updateState();
            read();
        }));
        links_.push_back(source->activeChanged.subscribe([this](bool) {
            updateState();
            read();
        }));
        links_.push_back(source->datasetReplaced.subscribe([this] {
            updateState();
            read();
        }));
        links_.push_back(source->updateData.subscribe([this] {
            if (modified_ && onFlush)
                onFlush();
        }));
    }
    updateState();
    read();
}

void FieldLink::setFieldName(const QString &name)
{
    fieldName_ = name;
    updateState();
    read();
}

Field *FieldLink::field() const
{
    Dataset *ds = dataset();
    return ds && ds->isActive() ? ds->findField(fieldName_) : nullptr;
}

bool FieldLink::canModify() const
{
    Field *f = field();
    return f && dataset()->canModify() && !f->isReadOnly() && f->kind() == FieldKind::Data;
}

bool FieldLink::edit()
{
    Dataset *ds = dataset();
    if (!canModify())
        return false;
    if (ds->isEditing())
        return true;
    // Entering edit must not overwrite what the user is typing with the field's value.
    writing_ = true;
    const bool ok = runGuarded([ds] { ds->edit(); }) && ds->isEditing();
    writing_ = false;
    return ok;
}

bool FieldLink::write(const QVariant &value)
{
    if (!edit())
        return false;
    writing_ = true;
    const bool ok = runGuarded([&] { field()->setValue(value); });
    writing_ = false;
    if (ok)
        modified_ = false;
    return ok;
}

bool FieldLink::writeText(const QString &text)
{
    if (!edit())
        return false;
    writing_ = true;
    const bool ok = runGuarded([&] { field()->setAsString(text); });
    writing_ = false;
    if (ok)
        modified_ = false;
    return ok;
}

void FieldLink::read()
{
    if (onRead && !writing_)
        onRead();
}

void FieldLink::updateState()
{
    if (onEnable)
        onEnable(canModify());
}

} // namespace wexa
