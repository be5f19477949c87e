/*
 * Holds the dataset a DataSource points at, and emits dataSetChanged only when that pointer
 * actually changes.
 */
#include "database.h"
#include "dataset.h"
#include "error.h"
#include "gbk.h"

#include <cmath>
#include <cstring>

namespace db {

// ---------------------------------------------------------------------------

void DataSource::setDataSet(Dataset *ds)
{
    if (ds == m_ds)
        return;
    m_ds = ds;
    emit dataSetChanged();
}

} // namespace db
