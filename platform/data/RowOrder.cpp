#include "platform/data/RowOrder.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace clientdata {

namespace {

// A sort key's value as a 64-bit code whose unsigned order is the value order: numbers by their
// bits, text by its rank among the column's distinct texts (ranked once per sort, so no row's text
// is hashed or compared more than the distinct ones need). Null is 0; descending flips every bit,
// which puts nulls last.
class KeyCoder {
public:
    KeyCoder(const TRowStore& store, CompiledKey key)
        : column_(store.At(key.field)), descending_(key.descending) {
        if (column_.kind == TRowStore::Kind::Text) {
            const std::uint32_t n = column_.texts.Count();
            std::vector<std::uint32_t> order(n);
            std::iota(order.begin(), order.end(), 1u);
            std::sort(order.begin(), order.end(), [this](std::uint32_t a, std::uint32_t b) {
                return column_.texts.Text(a) < column_.texts.Text(b);
            });
            // Equal texts rank equal, whatever their ids.
            rank_.resize(std::size_t{n} + 1, 0);
            std::uint32_t rank = 0;
            for (std::uint32_t j = 0; j < n; ++j) {
                if (j == 0 || column_.texts.Text(order[j - 1]) != column_.texts.Text(order[j])) {
                    ++rank;
                }
                rank_[order[j]] = rank;
            }
        }
    }
    // Whether a code can stand for the value: a column of mixed kinds, or a non-null value whose
    // code is 0 (the least integer, a NaN), needs the values compared instead.
    bool Usable() const { return column_.kind != TRowStore::Kind::Any && !clash_; }

    std::uint64_t Code(std::size_t row) {
        std::uint64_t code = 0;
        switch (column_.kind) {
        case TRowStore::Kind::Text:
            code = rank_[column_.ids[row]];
            break;
        case TRowStore::Kind::Integer:
            if (!column_.IsNull(row)) {
                code = static_cast<std::uint64_t>(column_.ints[row]) ^ (1ULL << 63);
                clash_ = clash_ || code == 0;
            }
            break;
        case TRowStore::Kind::Float:
            if (!column_.IsNull(row)) {
                double d = column_.floats[row];
                if (d == 0) {
                    d = 0; // -0 equals 0
                }
                std::memcpy(&code, &d, sizeof code);
                code = (code >> 63) ? ~code : code | (1ULL << 63);
                clash_ = clash_ || code == 0;
            }
            break;
        case TRowStore::Kind::Any:
            break;
        }
        return descending_ ? ~code : code;
    }

private:
    const TRowStore::Column& column_;
    bool descending_;
    bool clash_ = false;
    std::vector<std::uint32_t> rank_; // by text id; 0 for null
};

// The sort of sortByCodes with each key's codes taken from its least code into 32 bits, when every
// key's codes span less than that (text ranks, counts; not the bits of floats): items of half the
// size move through the sort's merges in half the time. False, having done nothing, otherwise.
template <std::size_t K, typename Item>
bool sortNarrowed(std::vector<int>& rows, const std::vector<Item>& items) {
    std::array<std::uint64_t, K> least, most;
    least.fill(~std::uint64_t{0});
    most.fill(0);
    for (const Item& item : items) {
        for (std::size_t k = 0; k < K; ++k) {
            least[k] = std::min(least[k], item.code[k]);
            most[k] = std::max(most[k], item.code[k]);
        }
    }
    for (std::size_t k = 0; k < K; ++k) {
        if (items.empty() || most[k] - least[k] > 0xFFFFFFFFu) {
            return false;
        }
    }
    struct Narrow {
        std::array<std::uint32_t, K> code;
        int row;
    };
    std::vector<Narrow> narrow(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t k = 0; k < K; ++k) {
            narrow[i].code[k] = static_cast<std::uint32_t>(items[i].code[k] - least[k]);
        }
        narrow[i].row = items[i].row;
    }
    std::stable_sort(narrow.begin(), narrow.end(),
                     [](const Narrow& a, const Narrow& b) { return a.code < b.code; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = narrow[i].row;
    }
    return true;
}

// Stable sort of rows on up to K keys at once: the codes travel with the rows, so the sort moves
// small items and never touches the store again. False when a key needs its values compared.
template <std::size_t K>
bool sortByCodes(std::vector<int>& rows, const TRowStore& store, const CompiledKey* keys) {
    struct Item {
        std::array<std::uint64_t, K> code;
        int row;
    };
    std::vector<KeyCoder> coders;
    coders.reserve(K);
    for (std::size_t k = 0; k < K; ++k) {
        coders.emplace_back(store, keys[k]);
        if (!coders.back().Usable()) {
            return false;
        }
    }
    std::vector<Item> items(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        items[i].row = rows[i];
        for (std::size_t k = 0; k < K; ++k) {
            items[i].code[k] = coders[k].Code(static_cast<std::size_t>(rows[i]));
        }
    }
    for (const KeyCoder& c : coders) {
        if (!c.Usable()) {
            return false;
        }
    }
    if (sortNarrowed<K>(rows, items)) {
        return true;
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const Item& a, const Item& b) { return a.code < b.code; });
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows[i] = items[i].row;
    }
    return true;
}

} // namespace

// Stable sort of rows on all the keys.
void sortRows(std::vector<int>& rows, const TRowStore& store,
              const std::vector<CompiledKey>& keys) {
    constexpr std::size_t kAtOnce = 3;
    bool coded = true;
    // Stable passes from the last keys to the first give the order of all keys together.
    for (std::size_t end = keys.size(); end > 0 && coded;) {
        const std::size_t n = std::min(end, kAtOnce);
        const CompiledKey* first = keys.data() + (end - n);
        coded = n == 1   ? sortByCodes<1>(rows, store, first)
                : n == 2 ? sortByCodes<2>(rows, store, first)
                         : sortByCodes<3>(rows, store, first);
        end -= n;
    }
    if (!coded) {
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
            for (const CompiledKey& k : keys) {
                const int c = store.Compare(static_cast<std::size_t>(a),
                                            static_cast<std::size_t>(b), k.field);
                if (c != 0) {
                    return k.descending ? c > 0 : c < 0;
                }
            }
            return false;
        });
    }
}

} // namespace clientdata
