// Times as the server writes them: RFC 3339 text, the year 1 meaning "never".
const formatter = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeStyle: "medium" });

export function isSet(time) {
  return typeof time === "string" && time !== "" && !time.startsWith("0001-01-01");
}

export function formatTime(time) {
  if (!isSet(time)) return "never";
  // Fractions of up to nine digits: milliseconds are all a date needs.
  const date = new Date(time.replace(/(\.\d{3})\d+/, "$1"));
  return Number.isNaN(date.getTime()) ? time : formatter.format(date);
}

// A day as the log files name it: day-month-year without leading zeros.
export function logDay(date = new Date()) {
  return `${date.getDate()}-${date.getMonth() + 1}-${date.getFullYear()}`;
}
