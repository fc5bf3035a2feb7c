#!/usr/bin/env python3
"""Makes the load benchmark's data: the same records three ways.

  gen_load.py COUNT DIR

DIR/records.ndjson  one object per line
DIR/records.json    one whole-document array of the same objects
DIR/records.tsv     the rows as the table stores them, for psql's \\copy

Each record has text, integer, decimal, timestamp and boolean members and a
nested object (spread into address_city and address_zip). Deterministic.
"""
import json
import random
import sys

CITIES = ["London", "São Paulo", "Zürich", "Kraków", "Osaka", "Lagos", "Québec", "Tromsø"]
WORDS = ["alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa"]


def tsv(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main():
    count, folder = int(sys.argv[1]), sys.argv[2]
    rnd = random.Random(20261212)
    with open(f"{folder}/records.ndjson", "w", encoding="utf-8") as nd, \
            open(f"{folder}/records.json", "w", encoding="utf-8") as arr, \
            open(f"{folder}/records.tsv", "w", encoding="utf-8") as flat:
        arr.write("[\n")
        for i in range(1, count + 1):
            name = " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(1, 4))) + f" {i}"
            if i % 97 == 0:
                name += ' "quoted"\ttab'
            qty = rnd.randint(-1000000, 1000000)
            price = f"{rnd.randint(0, 9999999)}.{rnd.randint(0, 99):02d}"
            created = (f"20{rnd.randint(0, 25):02d}-{rnd.randint(1, 12):02d}-{rnd.randint(1, 28):02d} "
                       f"{rnd.randint(0, 23):02d}:{rnd.randint(0, 59):02d}:{rnd.randint(0, 59):02d}")
            active = rnd.random() < 0.5
            city = rnd.choice(CITIES)
            zipcode = f"{rnd.randint(0, 99999):05d}"
            record = {"id": i, "name": name, "qty": qty, "price": float(price) if i % 2 else price,
                      "created": created, "active": active, "address": {"city": city, "zip": zipcode}}
            text = json.dumps(record, ensure_ascii=False, separators=(",", ":"))
            # A float member written back exactly as generated.
            text = text.replace(f'"price":{float(price)!r}', f'"price":{price}') if i % 2 else text
            nd.write(text + "\n")
            arr.write(("  " if i == 1 else ", ") + text + "\n")
            flat.write("\t".join([str(i), tsv(name), str(qty), price, created, "t" if active else "f", tsv(city),
                                  zipcode]) + "\n")
        arr.write("]\n")


if __name__ == "__main__":
    main()
