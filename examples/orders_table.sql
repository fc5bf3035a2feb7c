-- The table the example session loads into (run once before the session).
create table if not exists example_orders (
    id integer primary key,
    customer_name varchar(255),
    customer_city varchar(255),
    ordered timestamp,
    shipped date,
    total numeric(12,2),
    paid boolean,
    first_sku varchar(255),
    first_qty integer,
    items text
);
