// Answers to the controller search over UDP: datagrams (the first byte of each step gives its
// length) kept by the search's table and shown in its cells.

#include "tests/fuzz/targets/FuzzInput.h"
#include "tests/fuzz/targets/FuzzTargets.h"

#include "workstation/commands/DiscoveryAnswerTable.h"

namespace tess::fuzz {

int DiscoveryAnswer(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    DiscoveryAnswerTable table;
    while (input.More()) {
        const QByteArray datagram = input.TakePiece();
        TDiscoveryAnswer::IsAnswer(datagram);
        table.Add(datagram);
        table.Tick();
    }
    const QList<int> rows = table.ListRows();
    for (int row = -1; row <= rows.size(); ++row) {
        const int index = table.AnswerOfRow(row);
        if (index < 0 || index >= table.Count())
            continue;
        const TDiscoveryAnswer& answer = table.Answer(index);
        answer.NumberCell();
        answer.MacCell();
        answer.Mac();
        answer.ModelCell();
        answer.VersionCell();
        answer.PortCell();
        answer.DhcpCell(QStringLiteral("Oui"), QStringLiteral("Non"));
        answer.IsFactoryConfiguration();
        for (auto address : {TDiscoveryAnswer::IpAddress, TDiscoveryAnswer::SubnetMask,
                             TDiscoveryAnswer::Gateway, TDiscoveryAnswer::Dns})
            answer.AddressCell(address);
    }
    return 0;
}

} // namespace tess::fuzz
