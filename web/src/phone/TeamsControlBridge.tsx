export { TeamsControlBridge } from './teams/TeamsControlBridge';
