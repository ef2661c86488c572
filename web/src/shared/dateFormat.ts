// Dates written the way a locale writes them. Making a formatter costs far more than using one (every
// `toLocaleString` call makes one anew, about a millisecond here), and a page writes a date into each
// row and tooltip it draws, again at every change of its list: each locale and set of options gets
// its formatter once.
const made = new Map<string, Intl.DateTimeFormat>();

// A formatter keeps the time zone it was made in. The system's zone can change while a window is
// open; its offsets at three moments (winter and summer of one year, and 1970) tell one zone from
// another at the cost of three offset reads.
const ZONE_PROBES = [0, Date.UTC(2026, 0, 15), Date.UTC(2026, 6, 15)].map((ms) => new Date(ms));
const zoneKey = () => ZONE_PROBES.map((d) => d.getTimezoneOffset()).join("/");

// The formatter for `locale` (undefined: the page's own) and `options`. A locale tag the engine
// refuses throws, as `toLocaleString` does.
export function dateFormat(locale: string | undefined, options?: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${locale ?? ""}\u0000${options === undefined ? "" : JSON.stringify(options)}\u0000${zoneKey()}`;
  let format = made.get(key);
  if (format === undefined) {
    format = new Intl.DateTimeFormat(locale, options);
    made.set(key, format);
  }
  return format;
}
