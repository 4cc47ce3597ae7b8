#!/usr/bin/env python3
"""Writes orders.csv, the sample file the demo run imports: a header row and 3,000 order rows with
quoted fields (blanks, commas, doubled quotes, a line break), order dates as yyyy-mm-dd, ship dates
as dd/mm/yyyy, and a few rows the database refuses (a day that does not exist, a quantity that is
not a number, an amount too large for its column, a thirteenth month).

The output is fixed by the seed; run it again only to change the sample."""
import csv
import datetime
import random
import sys

ROWS = 3000
# Row numbers (1-based, header excluded) that the database must refuse, and why.
BAD = {
    417: "ship_date",    # 31/02: no such day
    1203: "quantity",    # "seven"
    1999: "amount",      # too large for numeric(10,2)
    2544: "order_date",  # month 13
}

CUSTOMERS = ["Ashby & Sons", "Brook, Hale and Partners", 'The "Corner" Shop', "Delmar Ltd",
             "Eastfield Co-op", "Fairway Garden Supplies", "Greaves, M.", "Holt Bakery"]
CITIES = ["Leeds", "York", "Bath", "Derby", "Hull", "Ely", "Truro", "Wells"]
NOTES = ["", "", "", "leave at the back door", "call before delivery, please",
         'ask for "Sam"', "fragile\nhandle with care"]


def main(path):
    rnd = random.Random(20240315)
    start = datetime.date(2023, 1, 1)
    with open(path, "w", newline="", encoding="utf-8") as f:
        out = csv.writer(f, lineterminator="\r\n", quoting=csv.QUOTE_MINIMAL)
        out.writerow(["order_id", "customer", "city", "order_date", "ship_date", "quantity", "amount", "note"])
        for n in range(1, ROWS + 1):
            ordered = start + datetime.timedelta(days=rnd.randrange(700))
            shipped = ordered + datetime.timedelta(days=rnd.randrange(1, 15))
            row = [str(n), rnd.choice(CUSTOMERS), rnd.choice(CITIES), ordered.isoformat(),
                   shipped.strftime("%d/%m/%Y"), str(rnd.randrange(1, 50)),
                   "%.2f" % (rnd.randrange(100, 500000) / 100), rnd.choice(NOTES)]
            bad = BAD.get(n)
            if bad == "ship_date":
                row[4] = "31/02/2024"
            elif bad == "quantity":
                row[5] = "seven"
            elif bad == "amount":
                row[6] = "123456789012.50"
            elif bad == "order_date":
                row[3] = "2024-13-05"
            out.writerow(row)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "orders.csv")
