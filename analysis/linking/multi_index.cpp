#include "linking/multi_index.h"

namespace {

MultiIndexTables build() {
    MultiIndexTables t{};
    for (int n = 0; n <= treeOrder + 1; ++n)
        for (int a = 0; a <= n; ++a)
            for (int z = 0; z <= a; ++z) {
                const int x = n - a, y = a - z;
                const int i = multiIndex(x, y, z);
                const int p[3] = {x, y, z};
                double f = 1;
                for (int c = 0; c < 3; ++c) {
                    t.power[i][c] = static_cast<int8_t>(p[c]);
                    for (int k = 2; k <= p[c]; ++k) f *= k;
                }
                t.degree[i] = static_cast<int8_t>(n);
                t.factorial[i] = f;
                t.firstAxis[i] = -1;
                for (int c = 0; c < 3; ++c) {
                    int q[3] = {x, y, z};
                    q[c] -= 1;
                    t.less1[i][c] = static_cast<int16_t>(q[c] >= 0 ? multiIndex(q[0], q[1], q[2]) : -1);
                    if (q[c] >= 0 && t.firstAxis[i] < 0) t.firstAxis[i] = static_cast<int8_t>(c);
                    q[c] -= 1;
                    t.less2[i][c] = static_cast<int16_t>(q[c] >= 0 ? multiIndex(q[0], q[1], q[2]) : -1);
                }
            }
    for (int i = 0; i < momentCount; ++i) {
        const int8_t* p = t.power[i];
        for (int m = 0; m < 3; ++m) {
            int q[3] = {p[0], p[1], p[2]};
            q[m] += 1;
            t.up[i][m] = static_cast<int16_t>(multiIndex(q[0], q[1], q[2]));
        }
        for (int j = 0; j < momentCount; ++j) {
            const int8_t* r = t.power[j];
            t.sum[i][j] = static_cast<int16_t>(
                t.degree[i] + t.degree[j] <= treeOrder ? multiIndex(p[0] + r[0], p[1] + r[1], p[2] + r[2]) : -1);
        }
    }
    int k = 0;
    for (int i = 0; i < momentCount; ++i) {
        t.translateStart[i] = static_cast<int16_t>(k);
        const int8_t* p = t.power[i];
        for (int x = 0; x <= p[0]; ++x)
            for (int y = 0; y <= p[1]; ++y)
                for (int z = 0; z <= p[2]; ++z) {
                    t.translatePairs[k][0] = static_cast<int16_t>(multiIndex(x, y, z));
                    t.translatePairs[k][1] = static_cast<int16_t>(multiIndex(p[0] - x, p[1] - y, p[2] - z));
                    ++k;
                }
    }
    t.translateStart[momentCount] = static_cast<int16_t>(k);
    for (int i = 0; i < momentCount; ++i) t.folded[i] = -1;
    for (int n = 0; n <= treeOrder; ++n) {
        int f = n * n;
        for (int z = 0; z <= 1 && z <= n; ++z)
            for (int x = n - z; x >= 0; --x) {
                const int full = multiIndex(x, n - z - x, z);
                t.foldedFull[f] = static_cast<int16_t>(full);
                t.foldedDegree[f] = static_cast<int8_t>(n);
                t.folded[full] = static_cast<int16_t>(f);
                ++f;
            }
    }
    for (int i = 0; i < foldedMoments; ++i)
        for (int j = 0; j < foldedMoments; ++j) {
            const int8_t* p = t.power[t.foldedFull[i]];
            const int8_t* r = t.power[t.foldedFull[j]];
            t.foldedSum[i][j] = static_cast<int16_t>(t.foldedDegree[i] + t.foldedDegree[j] <= treeOrder
                                                         ? multiIndex(p[0] + r[0], p[1] + r[1], p[2] + r[2])
                                                         : -1);
        }
    for (int i = 0; i < foldedMoments; ++i)
        for (int j = 0; j < foldedMoments; ++j) t.foldedOffset[i][j] = t.foldedSum[i][j] < 0 ? 0 : 96 * t.foldedSum[i][j];
    t.liftedCount = 0;
    for (int i = 0; i < derivativeCount; ++i)
        if (t.power[i][2] <= 3) t.lifted[t.liftedCount++] = static_cast<int16_t>(i);
    t.foldSteps = 0;
    for (int z = treeOrder; z >= 2; --z)
        for (int i = 0; i < momentCount; ++i) {
            const int8_t* p = t.power[i];
            if (p[2] != z) continue;
            t.foldFrom[t.foldSteps] = static_cast<int16_t>(i);
            t.foldTo[t.foldSteps][0] = static_cast<int16_t>(multiIndex(p[0] + 2, p[1], p[2] - 2));
            t.foldTo[t.foldSteps][1] = static_cast<int16_t>(multiIndex(p[0], p[1] + 2, p[2] - 2));
            ++t.foldSteps;
        }
    return t;
}

}  // namespace

const MultiIndexTables& multiIndexTables() {
    static const MultiIndexTables tables = build();
    return tables;
}
