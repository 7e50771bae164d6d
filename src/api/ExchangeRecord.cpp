#include "api/ExchangeRecord.h"

void ExchangeHistory::Add(std::shared_ptr<ExchangeRecord> record)
{
    record->serial = records_.size() + 1;
    records_.push_back(std::move(record));
    emit Added(int(records_.size() - 1));
}
